#pragma once
// The privacy policy, the game wiki and the chat rules, and opening outside
// links with a message when the system cannot open them.
#include <functional>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "net/web_address.h"

namespace vorthune {

// The public game origin in use (or the built-in legal one) at "/legal/privacy".
WebAddress playPrivacyPolicyUri();
// The wiki of the public origin in use; "lang" is the installed language
// unless it is English.
WebAddress gameWikiUri();

// Opens the address; when that fails while the context is still shown and a
// snack-bar host is present, says "Could not open <address>".
engine::Future<bool> openExternalLink(engine::ui::BuildContext& context, WebAddress address);
engine::Future<void> showPlayPrivacyPolicy(engine::ui::BuildContext& context);
engine::Future<void> openGameWiki(engine::ui::BuildContext& context);

// True only when the player agreed. `onButtonClick` runs after either
// button's action (the shell plays its click there); it may be empty.
engine::Future<bool> showChatTermsDialog(engine::ui::BuildContext& context, std::function<void()> onButtonClick);
// The rules as shown, paragraphs joined by blank lines.
std::string chatTermsText();

}  // namespace vorthune
