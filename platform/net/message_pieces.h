#pragma once
// A message given in pieces, some of them shared by many receivers' messages
// in the same turn (a floor's events in each of its players' batches). A
// compressing WebSocket deflates a shared piece once for all of them and
// sends every receiver the same bytes for it: a server frame refers to no
// earlier message, so any piece deflated alone may sit in any message.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class SharedPiece {
 public:
  explicit SharedPiece(std::string text) : _text(std::move(text)) {}
  const std::string& text() const { return _text; }
  // The text deflated alone at the shared window, sync flushed. The first
  // frame that holds the piece folds it into its own deflate (a piece one
  // receiver gets costs no more than before); from the second on, the one
  // made here is copied.
  const std::string* deflatedForRepeat() const;

 private:
  std::string _text;
  mutable std::string _deflated;
  mutable uint8_t _asked = 0;
};

struct MessagePiece {
  std::string_view text;
  const SharedPiece* shared = nullptr;  // set: `text` is its text
};

std::string joinPieces(std::span<const MessagePiece> pieces);

// The window a shared piece is deflated with; a peer that asks for a
// smaller one gets its frames deflated whole.
int sharedPieceWindowBits();

// A server's text frame holding the pieces in order: plain when
// `windowBits` is 0 (the peer did not take compression) or the message is
// short, otherwise deflated without the context of earlier messages (the
// server answers an offer with server_no_context_takeover).
std::string serverTextFrame(std::span<const MessagePiece> pieces, int windowBits);

}  // namespace engine
