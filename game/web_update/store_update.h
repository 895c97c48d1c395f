#pragma once
// Where an update comes from: the game's web page on the desktop; the same
// entry point also knows the Play Store and App Store paths of the other
// platforms. Every outcome is a status; nothing here shows a message.
#include <boost/json/fwd.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/future.h"
#include "web_update/http_client.h"
#include "net/web_address.h"

namespace vorthune {

enum class StoreUpdatePlatform { android, ios, web, other };
enum class StoreUpdateStatus { handedToPlay, openedListing, declined, listingUnavailable, couldNotOpen, reloading };
enum class PlayImmediateOutcome { started, denied, unavailable };

struct StoreIdentity {
  static std::string applicationId();
  static const WebAddress& webGame();
  static const WebAddress& playStoreMarket();
  static const WebAddress& playStoreListing();
  static WebAddress iosLookup(std::optional<std::string> country);
  static std::string appStoreHost();
  static std::string lookupHost();
};

// Opens an address with the platform URL launcher; any error gives false.
struct UrlLauncherStoreListing {
  static engine::Future<bool> open(const WebAddress& address);
};

// What the store paths reach outside themselves: the platform's own; a test
// overrides what it replaces.
class StoreUpdateServices {
 public:
  virtual ~StoreUpdateServices() = default;
  // The platform URL launcher.
  virtual engine::Future<bool> openListing(const WebAddress& address);
  // The Play in-app update; never reached on the desktop.
  virtual engine::Future<PlayImmediateOutcome> playImmediateUpdate();
  virtual void reloadPage() {}
  // The device's country for the App Store look-up; empty: the store's default.
  virtual std::string localeCountry() { return {}; }
  // The look-up's client; none: one of its own for the look-up.
  virtual std::shared_ptr<HttpClient> client() { return nullptr; }
};
// The program's.
StoreUpdateServices& storeUpdateServices();

struct PlayCoreImmediateUpdate {
  // No in-app update service exists on this platform.
  static engine::Future<PlayImmediateOutcome> start();
};

engine::Future<StoreUpdateStatus> requestClientUpdate(StoreUpdatePlatform platform);
// The same through the given services.
engine::Future<StoreUpdateStatus> requestClientUpdateThrough(StoreUpdatePlatform platform,
                                                             StoreUpdateServices& services);

// Lower-cased two letters a..z, else none.
std::optional<std::string> appStoreCountry(std::string_view code);
// Withdrawn country codes replaced by their successors (ZR -> CD ...).
std::string canonicalCountry(std::string_view code);
std::optional<WebAddress> appleStoreListingFromLookup(const boost::json::value& json);
engine::Future<std::optional<WebAddress>> lookupAppleStoreListing(std::optional<std::string> countryCode = {},
                                                                  std::shared_ptr<HttpClient> client = nullptr);

}  // namespace vorthune
