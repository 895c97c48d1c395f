/*
 * Builds the addresses of the legal and wiki pages, opens them outside the game, and asks for
 * consent to the chat rules. Both page openers go through openExternalLink, which awaits the
 * launch and reports a failure on screen. Shown text passes through L10n::render, so the English
 * wording here doubles as the table key.
 */
#include "legal/play_legal.h"

#include "l10n/l10n.h"
#include "legal/community_links.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "web_update/external_url.h"
#include "web_update/update_check.h"

namespace vorthune {

using namespace engine::ui;

namespace {
const char* kProductionLegalOrigin = "https://vorthune.com";
}

WebAddress playPrivacyPolicyUri() {
  auto origin = configuredPublicGameOrigin();
  WebAddress base = origin ? *origin : *WebAddress::origin(kProductionLegalOrigin);
  return base.withPath("/legal/privacy").withQuery({});
}

WebAddress gameWikiUri() {
  WebAddress wiki = playWikiUri(configuredPublicGameOrigin());
  const std::string& code = L10n::languageCode();
  // With "de" installed the address gains lang=de; English or an empty code leaves it without a
  // query.
  if (code != "en" && !code.empty()) wiki = wiki.withQuery({{"lang", code}});
  return wiki;
}

engine::Future<bool> openExternalLink(BuildContext& context, WebAddress address) {
  // Taken before the await and tested after it, because the element may be gone by the time the
  // launch answers.
  auto mounted = context.mountedFlag();
  BuildContext* ctx = &context;
  auto opened = launchExternalUrl(address);
  bool ok = co_await opened;
  // The address is already part of the text, so the translation comes from a template whose
  // placeholder captures it.
  if (!ok && *mounted) showSnackBar(*ctx, L10n::render("Could not open " + address.toString()));
  co_return ok;
}

// The result can be dropped, since openExternalLink has shown the message for a failure.
engine::Future<void> showPlayPrivacyPolicy(BuildContext& context) {
  auto opened = openExternalLink(context, playPrivacyPolicyUri());
  co_await opened;
}

engine::Future<void> openGameWiki(BuildContext& context) {
  auto opened = openExternalLink(context, gameWikiUri());
  co_await opened;
}

// Returns English. Render falls back to single lines, so each paragraph can have its own table
// entry; a changed wording needs the same change in the keys.
std::string chatTermsText() {
  return std::string("Chat is visible to other players. Do not send harassment, threats, hate, sexual content, or "
                     "spam.") +
         "\n\n" +
         "You can report a message and block a player from the chat log. A report stores your account, the "
         "sender's character name, the channel, and the message so abuse can be reviewed." +
         "\n\n" + "Blocking hides that player's messages on this account." + "\n";
}

engine::Future<bool> showChatTermsDialog(BuildContext& context, std::function<void()> onButtonClick) {
  // Makes the callback for one button: it closes the dialog with the answer first, then runs the
  // optional click hook, of which it holds its own copy.
  auto answer = [onButtonClick](BuildContext& c, bool agreed) {
    return [&c, agreed, onButtonClick] {
      popRoute(c, agreed);
      if (onButtonClick) onButtonClick();
    };
  };
  std::function<V(BuildContext&)> build = [answer](BuildContext& c) -> V {
    auto& theme = ThemeData::of(c);
    TextStyle title;
    title.fontSize = 22;
    title.color = theme.primary;
    TextStyle body;
    body.fontSize = 15;
    body.color = theme.onSurface;
    ContainerOptions box;
    box.padding = EdgeInsets::all(20);
    box.decoration = BoxDecoration{theme.surface, {}, BorderSide{Color(0xFF5A4630), 1}, 12};
    // As tall as the rules, scrolling only where the window is shorter.
    V rules = scrollView(text(L10n::render(chatTermsText()), body), nullptr, ScrollOptions{.shrinkWrap = true});
    // Only the rules are flexible, so the title and the buttons keep their height when space is
    // short.
    return maxWidth(
        520,
        container(box,
                  column(
                      {
                          text(L10n::render("Chat rules"), title),
                          sizedBox(NAN, 12),
                          flexible(std::move(rules)),
                          sizedBox(NAN, 16),
                          row({textButton(L10n::render("Cancel"), answer(c, false)), sizedBox(8, NAN),
                               filledButton(L10n::render("I agree"), answer(c, true))},
                              FlexOptions{MainAxisAlignment::end, CrossAxisAlignment::center, MainAxisSize::max, 0}),
                      },
                      FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min, 0})));
  };
  auto closed = showDialogFor<bool>(context, build);
  auto result = co_await closed;
  // A dialog closed without an answer counts as not agreed.
  co_return result.value_or(false);
}

}  // namespace vorthune
