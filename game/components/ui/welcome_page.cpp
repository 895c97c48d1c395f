/*
 * Builds the welcome screen as a stack of background, dark veil, title column and corner controls,
 * and runs the actions behind its buttons. Each press handler goes through GameSfx::withClick and
 * reaches the UI through a pointer to the build context. The solo handler pushes its page at once,
 * while openMultiplayer and DiscordCommunityButton::open are coroutines that check a mounted flag,
 * taken before they suspend, before using the context again. Pages come from the shell services,
 * so the choice of screen stays outside this code.
 */
#include "components/ui/welcome_page.h"

#include "audio/game_sfx.h"
#include "components/ui/audio_controls.h"
#include "components/ui/build_version_dialogs.h"
#include "components/ui/shell_services.h"
#include "components/ui/welcome_background.h"
#include "l10n/l10n.h"
#include "legal/community_links.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

using namespace engine::ui;

namespace {
// Gap between corner controls and the screen edge. The screen's padding is added to it, so a
// bottom inset of 34 puts the lower controls 50 up.
constexpr double kCornerMargin = 16;
}

// The context is kept as a pointer across the wait for the session, so the flag has to be taken
// first: after the wait the page may be gone and the pointer must not be followed.
engine::Future<void> WelcomePage::openMultiplayer(BuildContext& context) {
  auto mounted = context.mountedFlag();
  BuildContext* ctx = &context;
  auto session = accountSession();
  auto ready = session->ready();
  co_await ready;
  if (!*mounted) co_return;
  auto services = ShellServicesScope::of(*ctx);
  ShellPages& pages = services->requirePages();
  // Chosen only after the session is ready, as signedIn() decides between the two pages.
  V page = session->signedIn() ? pages.clusterSelection() : pages.multiplayerAuth(session, false);
  // Named first: temporaries inside a co_await expression are not safe with this compiler.
  std::function<V(BuildContext&)> build = [page](BuildContext&) { return page; };
  // Awaiting this future keeps the coroutine going until the push completes, so a caller can wait
  // for the whole visit.
  auto closed = pushPage(*ctx, build);
  co_await closed;
}

engine::Future<void> DiscordCommunityButton::open(BuildContext& context, ExternalLinkOpener opener) {
  auto mounted = context.mountedFlag();
  BuildContext* ctx = &context;
  const WebAddress& link = discordCommunityUri();
  auto opened = opener(link);
  bool ok = co_await opened;
  // The result is tested before the flag; a success needs no context at all, and a failure after
  // unmounting stays silent.
  if (!ok && *mounted) showSnackBar(*ctx, L10n::render("Could not open " + link.toString()));
}

V DiscordCommunityButton::build(BuildContext& c) const {
  ButtonOptions o;
  o.kind = ButtonKind::outlined;
  o.icon = "discord";
  o.iconSize = 22;
  o.label = L10n::render("Discord");
  o.color = Color(0xFFD4A84B);
  o.minHeight = 44;
  BuildContext* ctx = &c;
  // Copied into the handler so that it holds its own opener and does not depend on this view
  // object.
  auto opener = launchExternalUrl;
  o.onPressed = GameSfx::withClick([ctx, opener] { open(*ctx, opener); });
  return keyed("welcome-discord-button", tooltip(L10n::render("Discord"), button(o)));
}

V WelcomePage::build(BuildContext& c) const {
  auto& theme = ThemeData::of(c);
  EdgeInsets insets = ScreenMetrics::of(c).padding;
  BoxDecoration veil;
  // Darkest at the bottom, lightest at 45% of the height: halfway between the last two stops the
  // opacity is about 0.63.
  veil.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(),
                                   {Color(0xFF000000).withOpacity(0.58), Color(0xFF000000).withOpacity(0.48),
                                    Color(0xFF000000).withOpacity(0.78)},
                                   {0, 0.45, 1});
  BuildContext* ctx = &c;

  ButtonOptions solo;
  solo.kind = ButtonKind::filled;
  solo.label = L10n::render("Solo & Co-op play");
  solo.color = theme.primary;
  solo.foreground = theme.onPrimary;
  solo.minHeight = 52;
  solo.expand = true;
  solo.textStyle.fontSize = 20;
  solo.textStyle.fontWeight = 700;
  auto services = ShellServicesScope::of(c);
  solo.onPressed = GameSfx::withClick([ctx, services] {
    // The page is made on the click, not while building; the route's builder then hands back that
    // same page each time it runs.
    V page = services->requirePages().characterSelectSolo();
    pushPage(*ctx, [page](BuildContext&) { return page; });
  });

  ButtonOptions multi;
  multi.kind = ButtonKind::outlined;
  multi.label = L10n::render("Multiplayer");
  multi.color = theme.primary;
  multi.minHeight = 52;
  multi.expand = true;
  multi.textStyle.fontSize = 20;
  multi.textStyle.fontWeight = 700;
  multi.onPressed = GameSfx::withClick([ctx] { openMultiplayer(*ctx); });

  V centre = center(maxWidth(
      560, padding(EdgeInsets::symmetric(24, 0),
                   column({make<VorthuneTitle>(72, 12), sizedBox(NAN, 6), make<VorthuneTitleTagline>(),
                           sizedBox(NAN, 40), keyed("welcome-solo-button", button(solo)), sizedBox(NAN, 14),
                           keyed("welcome-multiplayer-button",
                                 decoratedBox(BoxDecoration{theme.surface.withOpacity(0.85), {}, {}, 12}, button(multi)))},
                          FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::stretch, MainAxisSize::min, 0}))));

  std::vector<V> topRight;
  // Without pages or a language button the row holds the mute button alone; the 10 wide gap is
  // added only when something precedes it.
  if (V language = services->pages ? services->pages->languageButton() : nullptr) topRight.push_back(language);
  if (!topRight.empty()) topRight.push_back(sizedBox(10, NAN));
  topRight.push_back(make<SoundMuteButton>());

  // Order matters: later children lie over earlier ones, so the veil darkens the background but
  // not the title or controls. NAN in a PositionedSpec leaves that edge or size unset.
  return keyed("welcome-page",
               stack({positionedFill(make<WelcomeScreenBackground>()), positionedFill(rasterBoundary(decoratedBox(veil))), centre,
                      positioned(PositionedSpec{kCornerMargin + insets.left, NAN, NAN, kCornerMargin + insets.bottom, NAN, NAN},
                                 make<DiscordCommunityButton>(launchExternalUrl)),
                      positioned(PositionedSpec{NAN, NAN, kCornerMargin + insets.right, kCornerMargin + insets.bottom, NAN, NAN},
                                 make<BuildVersionButton>(loadBuildVersion)),
                      positioned(PositionedSpec{NAN, kCornerMargin + insets.top, kCornerMargin + insets.right, NAN, NAN, NAN},
                                 row(std::move(topRight), FlexOptions{MainAxisAlignment::end, CrossAxisAlignment::center,
                                                                      MainAxisSize::min, 0}))},
                     StackOptions{Alignment::topLeft(), StackFit::expand}));
}

}  // namespace vorthune
