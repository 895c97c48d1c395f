#pragma once
// The welcome page's background: a still landscape until the title scene's
// layers are decoded (and for good when they cannot be), then the painted
// scene, framed alike so that nothing jumps when it takes over.
#include <memory>

#include "components/ui/title_scene.h"
#include "platform/ui/element.h"

namespace vorthune {

class WelcomeScreenBackground : public engine::ui::StatefulView {
 public:
  static constexpr const char* assetPath = "assets/images/ui/vorthune_welcome_landscape.webp";
  static constexpr int kMaxStillWidth = 1536;
  static engine::ui::Alignment alignmentForSize(Size size) { return TitleSceneGeometry::coverAlignmentFor(size); }
  // The physical width the still image is decoded at.
  static int stillDecodeWidth(double logicalWidth, double devicePixelRatio);
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// The word-mark "VORTHUNE" with its slowly pulsing fiery glow.
class VorthuneTitle : public engine::ui::StatefulView {
 public:
  VorthuneTitle(double size, double spacing) : fontSize(size), letterSpacing(spacing) {}
  double fontSize;
  double letterSpacing;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class VorthuneTitleTagline : public engine::ui::StatelessView {
 public:
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

}  // namespace vorthune
