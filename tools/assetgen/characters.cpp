// The parametric humanoid: one skeleton and walk cycle for outfits, piece
// sheets, ragdolls, NPCs, armour layers and chest templates. Every pixel a
// region paints also writes that region's key colour into the mask, so the
// mask is exact by construction.
#include <cmath>
#include <functional>

#include "fixed_tables.h"
#include "painters.h"

namespace assetgen {

using vorthune::Rng;

namespace {

// Draws people, armour, wings and a corpse as pixel art from masks and colour ramps. A character
// goes from an id to a Look, from a frame number to a Pose, and then through drawFrame, which
// paints back to front so that later shapes cover earlier ones in both the colours and the region
// mask. The outline comes last, on a cell of its own, before the cell is copied into the strip.
// The armour painters repeat the same pose and body offsets without a Look, so a change to the
// skeleton has to be made in both places.
enum class Region { none, hair, skin, decal, robe, eyes, shoes };

// Six opaque colours, each different, so a mask pixel names exactly one region. Region::none takes
// the default branch and gets kClear, the same value outlineFrames writes for outline pixels.
Argb keyColour(Region r) {
  switch (r) {
    case Region::hair: return 0xFFFF0000;
    case Region::skin: return 0xFF00FF00;
    case Region::decal: return 0xFF0000FF;
    case Region::robe: return 0xFFFFFF00;
    case Region::eyes: return 0xFF00FFFF;
    case Region::shoes: return 0xFFFF00FF;
    default: return kClear;
  }
}

enum class Headgear { none, hat, hood, helm, horns, halo, crown };

// The ramps are held by plain pointers and are not owned, so a Look may only point at ramps that
// outlive it. The defaults stand wherever neither the random draws nor a theme sets a field.
struct Look {
  const Ramp* hair = &ramp::wood;
  const Ramp* skin = &ramp::flesh;
  const Ramp* robe = &ramp::sea;
  const Ramp* decal = &ramp::gold;
  const Ramp* shoes = &ramp::dirt;
  Argb eyes = 0xFF1A1320;
  int hairStyle = 0;  // 0 short, 1 crop, 2 spiky, 3 curly, 4 ponytail, 5 shaved, 6 long, 7 bob, 8 braid, 9 bun
  int faceStyle = 0;  // 0 plain, 1 beard, 2 moustache, 3 jaw, 4 big eyes, 5 lashes, 6 rosy
  bool female = false;
  bool robeLong = false;  // a robe to the ankles instead of trousers
  bool ears = false;
  bool cape = false;
  Headgear head = Headgear::none;
  // Applied to both sides of the body, so +1 makes the torso two pixels wider and moves each arm
  // out by one.
  int width = 0;   // -1 slim, 0 normal, +1 broad
  // Subtracted from the head's top row while the feet stay put: -2 moves the head from row 8 to
  // row 10 and shortens the trouser legs from 5 rows to 3.
  int height = 0;  // -2 short .. 0
};

// A case-sensitive search that also matches inside longer words, so "mage" is found in "archmage".
// The order of the theme table below depends on that.
bool has(std::string_view id, std::string_view w) { return id.find(w) != std::string_view::npos; }

// The two style arguments count only for ids containing "ragdoll". For other ids the hair comes
// from a generator seeded by the id, and a theme may then replace it, so the same id gives the
// same figure in each layer and frame.
Look lookFor(std::string_view id, int hairStyle, int faceStyle) {
  Look l;
  l.female = has(id, "female") || has(id, "lady") || has(id, "ysolde") || has(id, "fairy");
  if (has(id, "ragdoll")) {
    // The neutral body: plain tunic, the chosen hair and face styles.
    l.robe = &ramp::stone;
    l.decal = &ramp::bone;
    l.hair = &ramp::wood;
    static constexpr int kMale[] = {0, 1, 2, 3, 4, 5};
    // Turns the chosen hair index into a drawn style: index 3 gives 7, the bob, for a female body,
    // and 3, curly, for the other.
    static constexpr int kFemale[] = {6, 4, 6, 7, 8, 9};
    static constexpr int kMaleFace[] = {0, 1, 2, 3, 4};
    static constexpr int kFemaleFace[] = {0, 5, 6, 4, 3};
    // Out-of-range choices are pulled to the nearest valid index, which keeps the table lookups in
    // bounds: hair 9 becomes 5, face -1 becomes 0.
    const int h = std::clamp(hairStyle, 0, 5), f = std::clamp(faceStyle, 0, 4);
    l.hairStyle = l.female ? kFemale[h] : kMale[h];
    l.faceStyle = l.female ? kFemaleFace[f] : kMaleFace[f];
    if (l.female && h == 2) l.hairStyle = 6;
    // Leaving here keeps the random draws and the themes away from the neutral body, even if its
    // id also contains a theme word.
    return l;
  }
  // The draws run in a fixed order: hair colour, robe colour, hair style. A new draw placed among
  // them would shift the later ones and change existing figures.
  Rng rng(seedFor(id, 900));
  static const Ramp* kHair[] = {&ramp::wood, &ramp::gold, &ramp::dirt, &ramp::ember, &ramp::sand, &ramp::bone};
  static const Ramp* kRobe[] = {&ramp::sea,  &ramp::rose, &ramp::leaf, &ramp::arcane,
                                &ramp::dirt, &ramp::teal, &ramp::stone};
  l.hair = kHair[rng.nextInt(6)];
  l.robe = kRobe[rng.nextInt(7)];
  // Female figures get styles 6 to 9, the others 0 to 4. Style 5, shaved, is not rolled; outside
  // the ragdoll it comes from a theme such as the ogre's.
  l.hairStyle = l.female ? 6 + static_cast<int>(rng.nextInt(4)) : static_cast<int>(rng.nextInt(5));
  // The table is searched from the top and the first word found wins, so a longer word must stand
  // before one it contains: "archmage" and "red_mage" before "mage", "ysolde_hollow" before
  // "ysolde".
  struct Theme {
    std::string_view word;
    std::function<void(Look&)> apply;
  };
  // clang-format off
  static const Theme kThemes[] = {
      {"warrior", [](Look& k) { k.robe = &ramp::rose; k.decal = &ramp::steel; }},
      {"knight", [](Look& k) { k.robe = &ramp::steel; k.decal = &ramp::sea; k.head = Headgear::helm; }},
      {"swordsman", [](Look& k) { k.robe = &ramp::sea; k.decal = &ramp::steel; k.cape = true; }},
      {"archmage", [](Look& k) { k.robe = &ramp::arcane; k.decal = &ramp::gold; k.robeLong = true;
                                 k.head = Headgear::hat; k.cape = true; }},
      {"red_mage", [](Look& k) { k.robe = &ramp::ember; k.decal = &ramp::gold; k.robeLong = true;
                                 k.head = Headgear::hat; }},
      {"wizard", [](Look& k) { k.robe = &ramp::sea; k.decal = &ramp::gold; k.robeLong = true; k.head = Headgear::hat;
                               k.faceStyle = 1; k.hair = &ramp::bone; }},
      {"mage", [](Look& k) { k.robe = &ramp::arcane; k.decal = &ramp::frost; k.robeLong = true; }},
      {"necromancer", [](Look& k) { k.robe = &ramp::night; k.decal = &ramp::leaf; k.robeLong = true;
                                    k.head = Headgear::hood; k.skin = &ramp::bone; }},
      {"elf", [](Look& k) { k.robe = &ramp::leaf; k.decal = &ramp::gold; k.ears = true; k.hair = &ramp::gold;
                            k.width = -1; }},
      {"ranger", [](Look& k) { k.robe = &ramp::moss; k.decal = &ramp::dirt; k.head = Headgear::hood; k.cape = true; }},
      {"vampire", [](Look& k) { k.robe = &ramp::night; k.decal = &ramp::rose; k.skin = &ramp::bone; k.cape = true;
                                k.eyes = 0xFFB03A24; }},
      {"lamplit", [](Look& k) { k.robe = &ramp::dirt; k.decal = &ramp::gold; k.head = Headgear::hat; }},
      {"dwarf", [](Look& k) { k.robe = &ramp::rust; k.decal = &ramp::gold; k.faceStyle = 1; k.height = -2;
                              k.width = 1; k.hair = &ramp::ember; }},
      {"dragonsworn", [](Look& k) { k.robe = &ramp::ember; k.decal = &ramp::gold; k.head = Headgear::horns;
                                    k.cape = true; }},
      {"hollow_grin", [](Look& k) { k.robe = &ramp::night; k.decal = &ramp::ember; k.head = Headgear::hood;
                                    k.eyes = 0xFFE2702E; }},
      {"brannoc", [](Look& k) { k.robe = &ramp::dirt; k.decal = &ramp::gold; k.faceStyle = 1; k.head = Headgear::hat;
                                }},
      {"ysolde_hollow", [](Look& k) { k.robe = &ramp::night; k.skin = &ramp::bone; k.hair = &ramp::bone; }},
      {"ysolde", [](Look& k) { k.robe = &ramp::rose; k.decal = &ramp::bone; k.robeLong = true; }},
      {"captain", [](Look& k) { k.robe = &ramp::sea; k.decal = &ramp::gold; k.head = Headgear::hat; k.cape = true; }},
      {"ogre", [](Look& k) { k.skin = &ramp::moss; k.robe = &ramp::dirt; k.width = 1; k.hairStyle = 5; }},
      {"zombie", [](Look& k) { k.skin = &ramp::moss; k.robe = &ramp::ash; k.eyes = 0xFFE2BE48; }},
      {"faun", [](Look& k) { k.robe = &ramp::leaf; k.head = Headgear::horns; k.shoes = &ramp::wood; }},
      {"fairy", [](Look& k) { k.robe = &ramp::jade; k.hair = &ramp::gold; k.ears = true; k.height = -1; k.width = -1;
                              }},
      {"devil", [](Look& k) { k.skin = &ramp::rose; k.robe = &ramp::night; k.head = Headgear::horns; }},
      {"angel", [](Look& k) { k.robe = &ramp::bone; k.decal = &ramp::gold; k.head = Headgear::halo;
                              k.hair = &ramp::gold; }},
      {"barbarian", [](Look& k) { k.robe = &ramp::dirt; k.width = 1; k.faceStyle = 1; }},
      {"rogue", [](Look& k) { k.robe = &ramp::ash; k.head = Headgear::hood; }},
      {"stalker", [](Look& k) { k.robe = &ramp::night; k.head = Headgear::hood; k.cape = true; }},
      {"ninja", [](Look& k) { k.robe = &ramp::night; k.decal = &ramp::rose; k.head = Headgear::hood; }},
      {"samurai", [](Look& k) { k.robe = &ramp::rose; k.decal = &ramp::steel; k.head = Headgear::helm; }},
      {"goblin", [](Look& k) { k.skin = &ramp::leaf; k.robe = &ramp::dirt; k.ears = true; k.height = -2; }},
      {"rat", [](Look& k) { k.skin = &ramp::stone; k.robe = &ramp::dirt; k.ears = true; k.height = -2; }},
      {"envoy", [](Look& k) { k.robe = &ramp::arcane; k.decal = &ramp::gold; k.robeLong = true; }},
      {"townsfolk", [](Look& k) { k.robe = &ramp::sand; k.decal = &ramp::wood; }},
      {"doll", [](Look& k) { k.skin = &ramp::sand; k.robe = &ramp::sand; k.hairStyle = 5; k.decal = &ramp::rose; }},
      {"boy", [](Look& k) { k.robe = &ramp::sea; }},
      {"lady", [](Look& k) { k.robe = &ramp::rose; k.robeLong = true; }},
  };
  // clang-format on
  for (const auto& t : kThemes)
    if (has(id, t.word)) {
      // A theme overwrites only the fields it names. The "boy" theme sets just the robe, so hair
      // colour and style stay as rolled.
      t.apply(l);
      break;
    }
  return l;
}

// One frame of the walk cycle drawn onto a 16x32 cell at (ox, 0).
class Painter {
 public:
  // Keeps references to both pixmaps, so they must outlive the painter. The same offset is used
  // for both, which keeps colour and mask aligned.
  Painter(Pixmap& sheet, Pixmap& mask, int ox) : _sheet(sheet), _mask(mask), _ox(ox) {}
  // Clips to the cell and not to the pixmap. In a strip, x = 16 would otherwise land in the first
  // column of the next frame.
  void px(int x, int y, Argb c, Region r) {
    if (x < 0 || x >= 16 || y < 0 || y >= 32) return;
    _sheet.put(_ox + x, y, c);
    // Written together with the colour, so where shapes overlap the mask holds the region of the
    // topmost one.
    _mask.put(_ox + x, y, keyColour(r));
  }
  // Like the bevelled case of shape(), but passes 2 instead of 1 to fillBevel. The head uses it.
  void shapeLit(const Mask& m, const Ramp& ramp, Region r) {
    Pixmap tmp(16, 32);
    fillBevel(tmp, m, ramp, 2);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 16; ++x)
        if (m.at(x, y)) px(x, y, tmp.get(x, y), r);
  }
  // Shades the shape on a scratch cell first, because the fill functions know nothing of regions,
  // then sends just the masked pixels through px(). The centre and radius are read only when round
  // is true.
  void shape(const Mask& m, const Ramp& ramp, Region r, bool round = false, double cx = 0, double cy = 0,
             double rad = 0) {
    Pixmap tmp(16, 32);
    if (round) fillRound(tmp, m, ramp, cx, cy, rad);
    else fillBevel(tmp, m, ramp, 1);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 16; ++x)
        if (m.at(x, y)) px(x, y, tmp.get(x, y), r);
  }

 private:
  Pixmap& _sheet;
  Pixmap& _mask;
  int _ox;
};

// Whole-pixel offsets for one step of the walk, shared by the character and the armour so that
// both move together.
struct Pose {
  int bob;      // body raised by this many pixels
  int legA, legB;  // forward offset of the front and back foot
  int arm;      // hand swing
};

// One sine wave over the cycle drives everything. With 4 frames, frame 0 stands still; frame 1 has
// s = 1 and gives bob 1, legs 2 and -2, arm -2, since lround takes -1.5 away from zero; frame 3
// mirrors the legs and arm but has the same bob. The max() avoids dividing by zero when frames is
// 0.
Pose poseFor(int frame, int frames) {
  const double ph = 2 * M_PI * frame / std::max(1, frames);
  const double s = std::sin(ph);
  return {static_cast<int>(std::lround(std::fabs(std::sin(ph)) * 1.0)), static_cast<int>(std::lround(2 * s)),
          static_cast<int>(std::lround(-2 * s)), static_cast<int>(std::lround(-1.5 * s))};
}

// Single bits, so that parts can be combined; 15 is the sum of the four.
enum Part : unsigned { kHairBack = 1, kFace = 2, kBody = 4, kHairFront = 8, kAllParts = 15 };

// Paints the chosen parts in the order cape, back hair, body, face, front hair or headgear. The
// order of the blocks is what hides the covered pixels, so moving a block changes what shows.
void drawFrame(Painter& p, const Look& l, const Pose& pose, unsigned parts) {
  // For a normal figure at rest the head starts at row 8, its centre is 13, the shoulder 17, the
  // waist 23 and the hip 24. A bob of 1 raises all of these by one, while the feet keep their row
  // and the legs stretch.
  const int top = 8 - l.height - pose.bob;  // head top
  const int headCy = top + 5;
  const int bw = l.width;  // body half-width tweak
  const int shoulder = top + 9, waist = top + 15, hip = top + 16;
  const int foot = 31;
  // Cape and back hair behind everything.
  if (parts & kBody) {
    // Drawn before the legs and torso so that just its edges show around them. It takes the decal
    // colour and region, not the robe's.
    if (l.cape) {
      Mask cape = polygonMask(
          16, 32,
          {{4.0 - bw, shoulder * 1.0}, {11.0 + bw, shoulder * 1.0}, {12.0 + bw, foot - 3.0}, {3.0 - bw, foot - 3.0}});
      p.shape(cape, *l.decal, Region::decal);
    }
  }
  if (parts & kHairBack) {
    // Only the ponytail and styles 6 to 9 hang down behind the head; the short styles have nothing
    // to draw here.
    if (l.hairStyle >= 6 || l.hairStyle == 4) {
      const int len = l.hairStyle == 7 ? 4 : l.hairStyle == 6 ? 9 : 7;
      Mask back = rectMask(16, 32, 4, headCy - 2, 8, len);
      // Ponytail and braid replace the 8-pixel curtain with a strip 3 pixels wide that starts
      // lower, at the head's centre.
      if (l.hairStyle == 4 || l.hairStyle == 8) back = rectMask(16, 32, 4, headCy, 3, len);
      p.shape(back, *l.hair, Region::hair);
    }
  }
  if (parts & kBody) {
    // Legs and feet: two legs that stride apart along the walk.
    for (int k = 0; k < 2; ++k) {
      const int off = k == 0 ? pose.legA : pose.legB;
      // The legs rest at columns 8 and 5 and pass each other: offsets 2 and -2 put them at 10 and
      // 3, offsets -2 and 2 at 6 and 7. The second leg is painted over the first where they meet.
      const int lx = (k == 0 ? 8 : 5) + off;
      if (!l.robeLong) {
        Mask m = rectMask(16, 32, lx, hip, 3, foot - 2 - hip);
        p.shape(m, *l.robe, Region::robe);
      }
      // One pixel wider than the leg, and moved one further on when the foot is forward. It fills
      // rows 29 and 30 and leaves row 31 free under the sole.
      Mask shoe = rectMask(16, 32, lx + (off > 0 ? 1 : 0), foot - 2, 4, 2);
      p.shape(shoe, *l.shoes, Region::shoes);
    }
    // Painted after the shoes, so that it covers the stride and lets the shoes show at the hem.
    // With a long robe no trouser legs were drawn above.
    if (l.robeLong) {
      Mask skirt = polygonMask(
          16, 32, {{5.0 - bw, waist * 1.0}, {11.0 + bw, waist * 1.0}, {12.5 + bw, foot - 2.0}, {3.5 - bw, foot - 2.0}});
      p.shape(skirt, *l.robe, Region::robe);
      for (int x = 5; x <= 11; ++x) p.px(x, foot - 3, l.decal->base(), Region::decal);
    }
    // Back arm, torso, belt, front arm.
    auto arm = [&](int x, int swing, bool front) {
      // The sleeve stays still and only the hand swings, the back hand opposite to the front one.
      // Integer division drops the half, so an arm value of 1 moves nothing, while -2 moves the
      // front hand by -1 in x and y and the back hand by +1.
      Mask sleeve = rectMask(16, 32, x, shoulder + 1, 2, 5);
      p.shape(sleeve, *l.robe, Region::robe);
      const int hy = shoulder + 6 + (front ? swing : -swing) / 2;
      Mask hand = rectMask(16, 32, x + (front ? swing / 2 : -swing / 2), hy, 2, 2);
      p.shape(hand, *l.skin, Region::skin);
    };
    // The back arm must come before the torso and the front arm after it, so that the torso covers
    // the inner edge of one and is covered by the other.
    arm(3 - bw, pose.arm, false);
    Mask torso = polygonMask(16, 32,
                             {{4.5 - bw, shoulder * 1.0},
                              {11.5 + bw, shoulder * 1.0},
                              {(l.female ? 10.5 : 11.0) + bw, hip + 0.5},
                              {(l.female ? 5.5 : 5.0) - bw, hip + 0.5}});
    p.shape(torso, *l.robe, Region::robe);
    // The belt follows the body's width: columns 5 to 10 normally, 4 to 11 for a broad figure, 6
    // to 9 for a slim one.
    for (int x = 5 - bw; x <= 10 + bw; ++x) p.px(x, waist, l.decal->lit(), Region::decal);
    p.px(8, waist, l.decal->high(), Region::decal);
    if (!l.robeLong) p.px(7, shoulder + 2, l.decal->base(), Region::decal);
    arm(11 + bw, pose.arm, true);
  }
  if (parts & kFace) {
    Mask neck = rectMask(16, 32, 7, headCy + 3, 3, 2);
    p.shape(neck, *l.skin, Region::skin);
    Mask head = ellipseMask(16, 32, 8.5, headCy + 0.5, 3.6, 3.6);
    p.shapeLit(head, *l.skin, Region::skin);
    // Only one ear is drawn, at the left edge of the head, because the figure looks to the right;
    // its eyes are at columns 9 and 11.
    if (l.ears) {
      p.px(4, headCy, l.skin->base(), Region::skin);
      p.px(3, headCy - 1, l.skin->lit(), Region::skin);
    }
    const int ey = headCy + 1;
    p.px(10, ey, l.skin->lit(), Region::skin);
    const bool big = l.faceStyle == 4;
    p.px(9, ey, l.eyes, Region::eyes);
    p.px(11, ey, l.eyes, Region::eyes);
    if (big) p.px(9, ey - 1, l.eyes, Region::eyes), p.px(11, ey - 1, l.eyes, Region::eyes);
    if (l.faceStyle == 5) p.px(12, ey - 1, l.eyes, Region::eyes);
    // The blush has the rose colour but the skin key, so in the mask it belongs to the face.
    if (l.faceStyle == 6)
      p.px(11, ey + 2, ramp::rose.lit(), Region::skin), p.px(8, ey + 2, ramp::rose.lit(), Region::skin);
    if (l.faceStyle == 3) p.px(8, ey + 3, l.skin->dark(), Region::skin), p.px(11, ey + 3, l.skin->dark(), Region::skin);
    // Beard and moustache use the hair's ramp and region, so they go with the hair's colour.
    if (l.faceStyle == 1) {
      Mask beard = rectMask(16, 32, 7, ey + 1, 5, 3);
      p.shape(beard, *l.hair, Region::hair);
    }
    if (l.faceStyle == 2)
      for (int x = 9; x <= 11; ++x) p.px(x, ey + 2, l.hair->dark(), Region::hair);
  }
  if (parts & kHairFront) {
    const Ramp& h = *l.hair;
    // Hat, hood and helm return at once, so no hair cap is drawn under them. Horns and halo fall
    // out of the switch and are added after the hair.
    switch (l.head) {
      case Headgear::hat: {
        Mask brim = rectMask(16, 32, 3, headCy - 3, 11, 2);
        Mask cone = polygonMask(16, 32, {{5, headCy - 2.0}, {12, headCy - 2.0}, {8.5, top - 6.0}});
        cone.unite(brim);
        // Compares the address of the ramp, not its colours. A wizard's decal is gold, so his hat
        // takes the blue of his robe ramp, yet its pixels keep the decal key.
        p.shape(cone, l.decal == &ramp::gold ? *l.robe : *l.decal, Region::decal);
        return;
      }
      case Headgear::hood: {
        Mask hood = ellipseMask(16, 32, 8.5, headCy - 0.5, 4.5, 4.5);
        // The opening is shifted to the right, towards the side the figure faces. The face painted
        // earlier shows through it.
        hood.subtract(ellipseMask(16, 32, 10, headCy + 1.5, 2.6, 2.8));
        p.shape(hood, *l.robe, Region::robe, true, 8.5, headCy, 4.5);
        return;
      }
      case Headgear::helm: {
        Mask helm = ellipseMask(16, 32, 8.5, headCy - 0.5, 4.2, 4);
        // Cuts the visor from rows headCy to headCy + 2, which leaves the eyes at headCy + 1 in
        // view.
        helm.subtract(rectMask(16, 32, 8, headCy, 6, 3));
        p.shape(helm, ramp::steel, Region::decal, true, 8.5, headCy - 1, 4);
        return;
      }
      default: break;
    }
    if (l.hairStyle != 5) {
      Mask cap = ellipseMask(16, 32, 8.3, headCy - 1.5, 3.9, 3.0);
      // Removes the cap over the face, from the head's centre row down, so the eyes painted
      // earlier stay visible under the fringe.
      cap.subtract(rectMask(16, 32, 8, headCy, 8, 6));
      cap.unite(rectMask(16, 32, 5, headCy - 1, 2, 3));  // the back of the head
      // Three spikes side by side, on columns 5 to 7, 7 to 9 and 9 to 11, with tips two rows above
      // the head.
      if (l.hairStyle == 2)
        for (int k = 0; k < 3; ++k)
          cap.unite(
              polygonMask(16, 32, {{5.0 + 2 * k, top + 1.0}, {6.0 + 2 * k, top - 2.0}, {7.0 + 2 * k, top + 1.0}}));
      if (l.hairStyle == 3) cap.unite(ellipseMask(16, 32, 8.3, headCy - 2, 4.6, 3.4));
      // The crop replaces the cap where the other styles add to it, so the piece at the back of
      // the head goes too.
      if (l.hairStyle == 1) cap = ellipseMask(16, 32, 8.3, headCy - 2, 3.6, 2.2);
      if (l.hairStyle == 9) cap.unite(ellipseMask(16, 32, 6, top, 2, 2));
      // The knot that joins the cap to the ponytail strip drawn in the back hair part.
      if (l.hairStyle == 4) cap.unite(rectMask(16, 32, 3, headCy - 1, 2, 3));
      p.shape(cap, h, Region::hair, true, 8, headCy - 2, 4);
    } else {
      p.px(8, top + 1, h.dark(), Region::hair);
      p.px(10, top + 1, h.dark(), Region::hair);
    }
    if (l.head == Headgear::horns) {
      Mask horns = polygonMask(16, 32, {{5, top + 2.0}, {4, top - 2.0}, {6.5, top + 1.0}});
      horns.unite(polygonMask(16, 32, {{11, top + 1.0}, {13, top - 2.0}, {12.5, top + 2.0}}));
      p.shape(horns, ramp::bone, Region::decal);
    }
    if (l.head == Headgear::halo)
      for (int x = 6; x <= 11; ++x) p.px(x, top - 2, ramp::gold.high(), Region::decal);
  }
}

// Each layer is a subset of the same drawing, so pieces painted separately line up frame by frame.
// An unlisted layer gives the whole figure.
unsigned partsFor(PieceLayer layer) {
  switch (layer) {
    case PieceLayer::hairBack: return kHairBack;
    case PieceLayer::face: return kFace;
    case PieceLayer::body: return kBody;
    case PieceLayer::hairFront: return kHairFront;
    default: return kAllParts;
  }
}

// Outline around the figure: outline pixels carry no region.
void outlineFrames(Pixmap& sheet, Pixmap& mask) {
  // The copy is the only way to tell which pixels outline() changed. Where it changed one, the
  // region key is cleared from the mask.
  Pixmap before = sheet;
  outline(sheet);
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x)
      if (sheet.get(x, y) != before.get(x, y)) mask.put(x, y, kClear);
}

}  // namespace

// Returns the colour strip and its region mask in the same size and layout, 16 pixels per frame. A
// single frame shows the standing pose, and a partial layer is outlined around its own shape.
CharacterSheet paintCharacter(std::string_view lookId, int frames, PieceLayer layer, int hairStyle, int faceStyle) {
  CharacterSheet out{Pixmap(16 * frames, 32), Pixmap(16 * frames, 32)};
  const Look look = lookFor(lookId, hairStyle, faceStyle);
  for (int f = 0; f < frames; ++f) {
    // A fresh cell per frame keeps the outline of one frame from touching its neighbour.
    Pixmap cell(16, 32), cellMask(16, 32);
    Painter p(cell, cellMask, 0);
    drawFrame(p, look, poseFor(f, frames), partsFor(layer));
    outlineFrames(cell, cellMask);
    out.sheet.copyFrom(cell, 0, 0, 16, 32, f * 16, 0);
    out.regions.copyFrom(cellMask, 0, 0, 16, 32, f * 16, 0);
  }
  return out;
}

namespace {

// Armour drawn on the ragdoll's skeleton (male proportions, no styles).
// Light pieces stay leather and show their tier on the highlight, as the
// jerkin's palette does.
void drawArmourSlot(Pixmap& cell, std::string_view slot, std::string_view weight, const Ramp& metal, const Pose& pose,
                    const Ramp& leather = ramp::dirt) {
  // The same rows as in drawFrame for a Look of height 0 and width 0. If they drift apart, armour
  // no longer sits on the body.
  const int top = 8 - pose.bob, headCy = top + 5, shoulder = top + 9, waist = top + 15, hip = top + 16;
  const bool heavy = weight == "heavy", light = weight == "light";
  // Only "light" selects leather; any other weight is drawn in metal, and "heavy" adds further
  // details.
  const Ramp& main = light ? leather : metal;
  if (slot == "legs") {
    for (int k = 0; k < 2; ++k) {
      const int off = k == 0 ? pose.legA : pose.legB;
      const int lx = (k == 0 ? 8 : 5) + off;
      fillBevel(cell, rectMask(16, 32, lx, hip, 3, 29 - hip), main, 1);
    }
    if (heavy) cell.hline(5, 11, hip + 5, metal.high());
  } else if (slot == "chest") {
    Mask torso =
        polygonMask(16, 32, {{4.5, shoulder * 1.0}, {11.5, shoulder * 1.0}, {11.0, hip + 0.5}, {5.0, hip + 0.5}});
    fillBevel(cell, torso, main, 1);
    // Shoulder pieces for metal armour. The comma joins both fills into one statement, so both
    // depend on this condition.
    if (!light)
      fillBevel(cell, rectMask(16, 32, 3, shoulder, 3, 3), metal, 2),
          fillBevel(cell, rectMask(16, 32, 11, shoulder, 3, 3), metal, 2);
    cell.hline(5, 11, waist, light ? leather.lit() : ramp::gold.base());
  } else if (slot == "boots") {
    for (int k = 0; k < 2; ++k) {
      const int off = k == 0 ? pose.legA : pose.legB;
      const int lx = (k == 0 ? 8 : 5) + off;
      // Heavy boots start one row higher, at 27 instead of 28; both kinds end at row 30, like the
      // shoes.
      fillBevel(cell, rectMask(16, 32, lx + (off > 0 ? 1 : 0), heavy ? 27 : 28, 4, heavy ? 4 : 3), main, 1);
    }
  } else {
    // Any slot name other than legs, chest and boots ends up here and is drawn as a helmet.
    Mask helm = ellipseMask(16, 32, 8.5, headCy - 0.5, 4.2, 4);
    helm.subtract(rectMask(16, 32, 9, headCy, 6, light ? 2 : 3));
    // Cuts everything below the head's centre row, so the light helmet becomes a cap.
    if (light) helm.subtract(rectMask(16, 32, 0, headCy + 1, 16, 6));
    fillRound(cell, helm, main, 8.5, headCy - 1, 4);
    if (heavy) cell.vline(8, top - 1, top + 2, ramp::rose.base());
  }
  outline(cell);
}

}  // namespace

Pixmap paintArmorLayer(std::string_view slot, std::string_view weight, int tier, int frames) {
  Pixmap sheet(16 * frames, 32);
  const Ramp& metal = tierRamp(tier);
  // A copy, because the shared ramp::dirt is used by other painters and must not change. Tier 0
  // leaves it plain; higher tiers replace entries 2 and 3 with the metal's base and high colours.
  Ramp leather = ramp::dirt;
  if (tier > 0) leather.c[3] = metal.high(), leather.c[2] = metal.base();
  for (int f = 0; f < frames; ++f) {
    Pixmap cell(16, 32);
    drawArmourSlot(cell, slot, weight, metal, poseFor(f, frames), leather);
    sheet.copyFrom(cell, 0, 0, 16, 32, f * 16, 0);
  }
  return sheet;
}

Pixmap paintChestTemplate(std::string_view templ, int frames) {
  // Drawn in the tier-0 colours; the palette swap moves them to a tier.
  const std::string_view weight = templ == "plate" ? "heavy" : templ == "cuirass" ? "armor" : "light";
  Pixmap sheet(16 * frames, 32);
  for (int f = 0; f < frames; ++f) {
    Pixmap cell(16, 32);
    drawArmourSlot(cell, "chest", weight, tierRamp(0), poseFor(f, frames));
    sheet.copyFrom(cell, 0, 0, 16, 32, f * 16, 0);
  }
  return sheet;
}

Pixmap paintWings(std::string_view path) {
  const std::string stem = stemOf(path);
  // The groups are tested in order and the first match decides: a stem that matches both "night"
  // and "sun" gets the night ramp. Without a match the wings are gold.
  const Ramp& r = hasWord(stem, {"dusk", "shade", "gloom", "void", "night"}) ? ramp::night
                  : hasWord(stem, {"dawn", "spirit", "ever", "sun"})         ? ramp::bone
                  : hasWord(stem, {"hex", "prism", "vyre"})                  ? ramp::arcane
                  : hasWord(stem, {"wyrm", "hell", "thunder"})               ? ramp::ember
                  : hasWord(stem, {"rime"})                                  ? ramp::frost
                                                                             : ramp::gold;
  const bool feather = hasWord(stem, {"feather", "plume", "light", "halo"});
  const bool blade = hasWord(stem, {"blade", "shard", "glass"});
  Pixmap sheet(fixed::kWingFrameW * fixed::kWingFrames, fixed::kWingFrameH);
  for (int f = 0; f < fixed::kWingFrames; ++f) {
    Pixmap c(fixed::kWingFrameW, fixed::kWingFrameH);
    const double lift = f == 0 ? -6 : f == 1 ? 0 : 6;  // wings up, level, down
    // Both wings come from the same formulas, mirrored around column 28 by the sign of side.
    for (int side = -1; side <= 1; side += 2) {
      const double rx = 28 + side * 2, ry = 30;
      const double tipX = 28 + side * 26, tipY = 8 + lift;
      Points pts = {{rx, ry}, {28 + side * 12.0, 6 + lift * 0.6}, {tipX, tipY}};
      const int feathers = blade ? 3 : 4;
      for (int k = 0; k < feathers; ++k) {
        double t = (k + 1.0) / feathers;
        // Walks the trailing edge from the tip back to the root. For the right wing held level, t
        // = 1 gives 54 - 22 = 32 and 8 + 18 + 6 = 32, close to the root at (30, 30).
        pts.push_back({tipX - side * 22 * t, tipY + 18 + 6 * t - lift * t * 0.5});
        // A second point 4 pixels nearer the tip and 4 higher gives a scalloped edge; blades leave
        // it out and keep plain points.
        if (!blade) pts.push_back({tipX - side * (22 * t - 4), tipY + 14 + 6 * t - lift * t * 0.5});
      }
      Mask wing = polygonMask(c.width(), c.height(), pts);
      fillRound(c, wing, r, 28 + side * 14.0, 16 + lift, 16);
      if (feather || blade)
        for (int k = 1; k < 4; ++k)
          c.line(static_cast<int>(rx), static_cast<int>(ry), static_cast<int>(tipX - side * 5.5 * k),
                 static_cast<int>(tipY + 5 * k), r.dark());
    }
    outline(c);
    sheet.copyFrom(c, 0, 0, c.width(), c.height(), f * fixed::kWingFrameW, 0);
  }
  return sheet;
}

Pixmap paintPlayerCorpse() {
  // A fallen adventurer on its back across the tile, head to the left, one
  // arm flung up, in a pool of blood that spreads below it: it reads as a
  // body at any zoom and lies clearly beneath the standing figures.
  constexpr int kSide = 16;
  // The body has its own pixmap so that the outline follows the body alone and does not run around
  // the blood.
  Pixmap body(kSide, kSide);
  // Legs first (the tunic overlaps their tops), boots at the right edge.
  fillBevel(body, rectMask(kSide, kSide, 10, 6, 4, 2), ramp::dirt);
  fillBevel(body, rectMask(kSide, kSide, 10, 9, 4, 2), ramp::dirt);
  fillMask(body, rectMask(kSide, kSide, 14, 6, 1, 2), ramp::wood.dark());
  fillMask(body, rectMask(kSide, kSide, 14, 9, 1, 2), ramp::wood.dark());
  // The tunic, a belt across it.
  fillBevel(body, rectMask(kSide, kSide, 5, 5, 6, 6), ramp::royal);
  fillMask(body, rectMask(kSide, kSide, 9, 5, 1, 6), ramp::wood.base());
  // One arm flung up, one along the side.
  fillMask(body, rectMask(kSide, kSide, 6, 3, 3, 2), ramp::royal.base());
  fillMask(body, rectMask(kSide, kSide, 9, 2, 2, 2), ramp::flesh.base());
  fillMask(body, rectMask(kSide, kSide, 6, 11, 3, 1), ramp::flesh.base());
  // The head with its hair towards the left edge, eyes shut.
  fillRound(body, ellipseMask(kSide, kSide, 3.0, 8.0, 2.4, 2.4), ramp::flesh, 2.5, 7.0, 3);
  fillMask(body, rectMask(kSide, kSide, 0, 6, 1, 4), ramp::wood.dark());
  body.put(1, 5, ramp::wood.dark());
  body.put(3, 7, ramp::flesh.dark());
  body.put(3, 9, ramp::flesh.dark());
  outline(body);
  Pixmap out(kSide, kSide);
  // The blood under the body, spreading out below and to the sides, with a
  // wet glint at its near edge.
  fillMask(out, ellipseMask(kSide, kSide, 8.0, 11.5, 7.8, 4.2), ramp::ember.dark());
  out.put(3, 14, ramp::ember.base());
  out.put(11, 14, ramp::ember.base());
  // Goes on after the pool and its glints, so that the body covers them.
  out.blit(body, 0, 0);
  return out;
}

}  // namespace assetgen
