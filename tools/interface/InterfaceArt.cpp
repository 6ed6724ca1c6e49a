/*
 * Paints the interface pictures in memory and saves them below the game folder. Screens are data:
 * Pages() builds a list of records, and WritePage lays a ground, two bands and then the parts of a
 * record on a fresh 1024 x 768 canvas in list order, so later parts cover earlier ones. Boxes, the
 * splash, the animated strip and the small controls have writers of their own that share the
 * palette and end in Save, except the strip, which becomes a PCX. WriteInterfaceArt runs them all
 * and carries on after a failure, counting it.
 */
#include "tools/interface/InterfaceArt.h"
#include <cmath>
#include <cstdio>
#include <vector>
#include "tools/interface/Canvas.h"
#include "tools/interface/GlyphRaster.h"
#include "tools/interface/PictureWriter.h"

namespace {

// ---------------------------------------------------------------- the look

const tagPaint PANEL_FILL = Rgb(12, 24, 17, 190);
// Shared by panels, frames, rules, message and award boxes and the browser badge, so a change here
// recolours the gold edges of them all.
const tagPaint PANEL_EDGE = Rgb(204, 178, 98, 230);
const tagPaint PANEL_INNER = Rgb(255, 240, 190, 40);
const tagPaint FIELD_FILL = Rgb(3, 8, 5, 215);
// Also edges the slider track, which keeps the sliders in line with the input fields.
const tagPaint FIELD_EDGE = Rgb(150, 132, 78, 200);
const tagPaint PLATE_FILL = Rgb(34, 52, 34, 150);
const tagPaint PLATE_EDGE = Rgb(170, 150, 90, 150);
// Bands repeats this red, green and blue with other opacities to fade the bands out, so a new
// colour here has to be copied there or the fades show a tint.
const tagPaint BAND = Rgb(6, 12, 8, 225);
const tagPaint GOLD = Rgb(236, 214, 120);
const tagPaint CREAM = Rgb(222, 226, 196);
const tagPaint DIM = Rgb(160, 170, 140);

// Rectangles in design pixels of the 1024 x 768 grid: left, top, right, bottom.
struct tagRect {
    float l, t, r, b;
};

// DrawPart has one case for each kind and no default, so a new kind draws nothing until it gets a
// case there.
enum PartKind { PANEL, FRAME, FIELD, PLATE, LABEL, TITLE2, RULE };

// One element of a page: a panel (filled and edged), a frame (edge only: model views show
// through it), a field (input boxes, list and scroll tracks), a plate (behind a button), a
// label (text; align 0 left, 1 centred, 2 right), a small heading, or a thin rule.
struct tagPart {
    PartKind kind;
    // Labels and headings use just l and t, as the anchor point of their text. A rule runs from l
    // to r at height t.
    tagRect rect;
    // Points at a string literal and is not owned. Null means no heading on a panel; labels and
    // headings hand it to the canvas unchecked.
    const char* text = nullptr;
    int align = 0;
};

// The helpers fill tagPart in member order (kind, rect, text, align), so reordering its members
// breaks them. Parts without text rely on the member defaults.
tagPart Panel(float l, float t, float r, float b, const char* heading = nullptr) { return {PANEL, {l, t, r, b}, heading}; }
tagPart Frame(float l, float t, float r, float b) { return {FRAME, {l, t, r, b}}; }
tagPart Field(float l, float t, float r, float b) { return {FIELD, {l, t, r, b}}; }
tagPart Plate(float l, float t, float r, float b) { return {PLATE, {l, t, r, b}}; }
tagPart Label(float x, float y, const char* text, int align = 0) { return {LABEL, {x, y, x, y}, text, align}; }
// Centred unless told otherwise, unlike Label, which starts at x by default.
tagPart Heading(float x, float y, const char* text, int align = 1) { return {TITLE2, {x, y, x, y}, text, align}; }
tagPart Rule(float l, float y, float r) { return {RULE, {l, y, r, y}}; }

struct tagPage {
    // Relative to the game folder; Save joins the two with a slash.
    const char* file;
    const char* title;
    int opaque;            // 1: drawn without the living background behind it
    // Drawn from first to last, so a panel has to come before the fields and plates that lie on
    // it.
    std::vector<tagPart> parts;
};

// Coordinates are used as canvas pixels without scaling, so the canvas must have the size of the
// design grid. Nothing here clips or checks a part against the canvas.
void DrawPart(CCanvas& c, const CGlyphRaster& raster, const tagPart& p) {
    const tagRect& r = p.rect;
    switch (p.kind) {
    case PANEL:
        // The shadow goes down first, 3 pixels right and 4 down, so that the panel lies over it
        // and a dark strip stays visible along the right and bottom edges.
        c.RoundRect(r.l + 3, r.t + 4, r.r + 3, r.b + 4, 10, Rgb(0, 0, 0, 90));
        c.RoundRect(r.l, r.t, r.r, r.b, 10, PANEL_FILL);
        c.RoundFrame(r.l + 2, r.t + 2, r.r - 2, r.b - 2, 8, 1, PANEL_INNER);
        c.RoundFrame(r.l, r.t, r.r, r.b, 10, 2, PANEL_EDGE);
        if (p.text) {
            // The heading sits on a small plate that straddles the top edge, 12 pixels above and
            // below it, with 12 pixels of margin on each side of the text. For the panel 384-638
            // with top 262 the centre is 511 and the plate runs from y 250 to 274. It is drawn
            // after the panel edge so that it interrupts the gold line.
            const float w = CCanvas::TextWidth(p.text, 3) + 24.0f, cx = (r.l + r.r) * 0.5f;
            c.RoundRect(cx - w * 0.5f, r.t - 12, cx + w * 0.5f, r.t + 12, 8, Rgb(20, 34, 24, 245));
            c.RoundFrame(cx - w * 0.5f, r.t - 12, cx + w * 0.5f, r.t + 12, 8, 2, PANEL_EDGE);
            c.Text(raster, cx, r.t - 9, p.text, 3, GOLD, 1);
        }
        break;
    case FRAME:
        // The dark band is 4 wide and starts 2 pixels outside the gold edge, so it shows on the
        // outer side. No fill is drawn, which leaves the middle as it was.
        c.RoundFrame(r.l - 2, r.t - 2, r.r + 2, r.b + 2, 12, 4, Rgb(0, 0, 0, 90));
        c.RoundFrame(r.l, r.t, r.r, r.b, 10, 2, PANEL_EDGE);
        break;
    case FIELD:
        c.RoundRect(r.l, r.t, r.r, r.b, 4, FIELD_FILL);
        c.RoundFrame(r.l, r.t, r.r, r.b, 4, 1, FIELD_EDGE);
        break;
    case PLATE:
        c.RoundRect(r.l, r.t, r.r, r.b, 8, PLATE_FILL);
        c.RoundFrame(r.l, r.t, r.r, r.b, 8, 1, PLATE_EDGE);
        break;
    case LABEL:
        c.ShadowText(raster, r.l, r.t, p.text, 3, CREAM, p.align);
        break;
    case TITLE2:
        c.ShadowText(raster, r.l, r.t, p.text, 2, GOLD, p.align);
        break;
    case RULE:
        for (int x = static_cast<int>(r.l); x < static_cast<int>(r.r); ++x) {
            // The line fades in over the first eighth and out over the last. The rule from 20 to
            // 1004 is 984 long, so each fade takes 123 pixels, and the middle reaches an opacity
            // factor of 0.8. A rule of no length never enters the loop, so the division by its
            // length cannot hit zero.
            const float t = (x - r.l) / (r.r - r.l), fade = std::min(1.0f, std::min(t, 1.0f - t) * 8.0f);
            c.Blend(x, static_cast<int>(r.t), PANEL_EDGE, fade * 0.8f);
        }
        break;
    }
}

// The forest-green ground of the opaque pages: dark at the top and bottom.
void Ground(CCanvas& c) {
    // Both gradients have the same colour at row 384; if the two values drift apart a seam appears
    // across the middle.
    c.VerticalGradient(0, 384, Rgb(16, 30, 22), Rgb(26, 44, 30));
    c.VerticalGradient(384, 768, Rgb(26, 44, 30), Rgb(10, 18, 12));
}

// Darkens the top 100 rows and the rows from 690 down to carry the title and the lower buttons,
// then draws a gold rule on each inner border. Must run after the ground and before the parts,
// some of which reach into the bands.
void Bands(CCanvas& c, const CGlyphRaster& raster, const char* title) {
    c.VerticalGradient(0, 100, BAND, Rgb(6, 12, 8, 170));
    // Twelve more rows let the upper band run out to nothing below the rule instead of ending in a
    // hard edge.
    c.VerticalGradient(100, 112, Rgb(6, 12, 8, 120), Rgb(6, 12, 8, 0));
    c.VerticalGradient(690, 768, Rgb(6, 12, 8, 170), BAND);
    DrawPart(c, raster, Rule(20, 100, 1004));
    DrawPart(c, raster, Rule(20, 690, 1004));
    if (title) c.ShadowText(raster, 44, 36, title, 2, GOLD);
}

// Every TGA picture passes through here, so the folder join and the success flag are handled in
// one place.
bool Save(const CCanvas& c, const std::string& game, const std::string& file) {
    return c.SaveTga(game + "/" + file);
}

// ---------------------------------------------------------------- the pages

std::vector<tagPage> Pages() {
    // Shared by the pages that have these buttons, which keeps them at the same spot when the
    // player moves from screen to screen. Moving one here moves it on all those pages.
    const tagPart back = Plate(834, 706, 952, 755), next = Plate(788, 640, 905, 688);
    std::vector<tagPage> pages;
    pages.push_back({"Data/Art2D/Interface/MainMenu.tga", "KESTRELMARK", 0, {
        Panel(24, 184, 298, 556), Plate(41, 202, 281, 245), Plate(41, 276, 281, 318), Plate(41, 349, 281, 392),
        Plate(41, 423, 281, 465), Plate(41, 496, 281, 538),
        Panel(384, 262, 638, 398, "PLAYER"), Field(401, 295, 621, 324), Plate(407, 342, 613, 380),
        Panel(690, 212, 986, 548), back}});
    pages.push_back({"Data/Art2D/Interface/Login.tga", "CHOOSE A PLAYER", 0, {
        Panel(78, 206, 396, 510, "PLAYERS"), Field(90, 221, 350, 499), Field(361, 226, 381, 471),
        Panel(426, 266, 665, 453), Plate(442, 282, 649, 324), Plate(442, 337, 649, 379), Plate(442, 395, 649, 437),
        Panel(690, 216, 986, 550), back}});
    pages.push_back({"Data/Art2D/Interface/Multiplayer.tga", "MULTIPLAYER", 0, {
        Panel(50, 190, 410, 510), Plate(68, 203, 392, 244), Plate(68, 276, 392, 317), Plate(68, 349, 392, 390),
        Panel(690, 210, 984, 550), back}});
    pages.push_back({"Data/Art2D/Interface/Settings.tga", "SETTINGS", 0, {
        Panel(22, 182, 410, 708), Panel(430, 166, 716, 364), Plate(446, 176, 700, 211), Plate(446, 245, 700, 278),
        Plate(446, 315, 700, 351), Panel(448, 446, 697, 644, "PRESETS"), Plate(464, 474, 681, 513),
        Plate(464, 533, 681, 573), Plate(464, 593, 681, 632), Panel(740, 204, 992, 612), back}});
    pages.push_back({"Data/Art2D/Interface/Campaign.tga", "CAMPAIGN", 0, {
        Frame(40, 180, 387, 705), Plate(245, 116, 442, 152), Plate(569, 116, 764, 152),
        Panel(422, 200, 724, 334), Field(430, 213, 713, 245), Label(442, 300, "SKILL POINTS"),
        Panel(422, 350, 724, 496, "HUNTING SKILLS"), Panel(422, 516, 724, 634, "WEAPON SKILLS"),
        Plate(465, 652, 671, 693), Plate(465, 710, 671, 751), Panel(752, 206, 984, 610), next, back}});
    pages.push_back({"Data/Art2D/Interface/QuickHunt.tga", "QUICK HUNT", 0, {
        Frame(40, 126, 387, 660), Panel(422, 146, 724, 214), Plate(425, 160, 710, 195),
        Panel(422, 262, 724, 410, "HUNTING SKILLS"), Panel(422, 430, 724, 548, "WEAPON SKILLS"),
        Plate(465, 591, 671, 632), Panel(752, 152, 984, 556), next, back}});
    {
        // A named page rather than a direct push_back, because the species rows are added in a
        // loop before it is copied into the list.
        tagPage stats{"Data/Art2D/Interface/Stats.tga", "STATISTICS", 0, {
            Panel(40, 136, 984, 668), Plate(360, 148, 664, 187),
            Heading(396, 218, "MALES"), Heading(763, 218, "FEMALES"),
            Label(295, 262, "TAKEN", 1), Label(405, 262, "WEIGHT", 1), Label(506, 262, "SCORE", 1),
            Label(662, 262, "TAKEN", 1), Label(772, 262, "WEIGHT", 1), Label(873, 262, "SCORE", 1),
            Panel(40, 672, 380, 752), Label(60, 678, "HUNTS"), Label(60, 716, "LEGAL KILLS"),
            Field(279, 673, 359, 701), Field(279, 711, 359, 739), back}};
        // The order of the names is the order of the rows from top to bottom. The literals last
        // for the whole program, so the labels may keep bare pointers to them.
        static const char* species[9] = {"Bighorn", "Black bear", "Brown bear", "Caribou", "Elk",
                                         "Moose", "Mountain goat", "Mountain lion", "Wolf"};
        for (int r = 0; r < 9; ++r) {
            // Rows are 42 pixels apart: the first is at 298 and the ninth at 298 + 42 * 8 = 634.
            // Its fields end at 659, inside the panel that ends at 668, so a tenth row would not
            // fit.
            const float y = 298.0f + 42.0f * r;
            // Left field for the males, right field for the females; their horizontal ranges have
            // to stay under the column labels placed above.
            stats.parts.push_back(Field(228, y - 4, 562, y + 25));
            stats.parts.push_back(Field(595, y - 4, 929, y + 25));
            stats.parts.push_back(Label(60, y, species[r]));
        }
        pages.push_back(stats);
    }
    pages.push_back({"Data/Art2D/Interface/TrophyRoom.tga", "TROPHY ROOM", 0, {
        Plate(362, 140, 658, 180), Panel(110, 186, 508, 636), Frame(512, 190, 1005, 629),
        Plate(116, 666, 320, 718), Plate(382, 666, 587, 718), back}});
    {
        tagPage locker{"Data/Art2D/Interface/Locker.tga", "LOCKER", 0, {
            Frame(14, 128, 441, 700), Panel(22, 136, 158, 226), Panel(22, 233, 158, 351), Panel(22, 554, 158, 678),
            Panel(340, 613, 416, 679), Panel(540, 150, 748, 318), Plate(576, 357, 699, 399), Plate(576, 409, 699, 451),
            Plate(543, 477, 747, 524), Panel(540, 562, 748, 744, "PREY"), Field(796, 146, 993, 174),
            Panel(766, 184, 1012, 610, "ITEMS"), next, back}};
        // Eight slots of 61 x 61 with a step of 71, which leaves 10 pixels between them. The last
        // one runs from 631 to 692.
        for (int n = 0; n < 8; ++n) locker.parts.push_back(Field(452, 134.0f + 71 * n, 513, 195.0f + 71 * n));
        pages.push_back(locker);
    }
    {
        tagPage store{"Data/Art2D/Interface/Store.tga", "STORE", 0, {
            Field(122, 150, 589, 179), Plate(176, 199, 324, 238), Plate(387, 199, 538, 238),
            Frame(84, 254, 631, 620), Panel(52, 624, 664, 730), Panel(740, 132, 1000, 580, "FOR SALE"),
            Field(765, 146, 953, 174), Label(752, 176, ""), back}};
        for (int n = 0; n < 10; ++n) {
            // Two columns filled row by row: n = 7 gives column 1 and row 3, so x = 868 and y =
            // 412. Integer division picks the row.
            const float x = 751.0f + 117 * (n % 2), y = 208.0f + 68 * (n / 2);
            // Each field is 118 wide and 69 high on a step of 117 by 68, so neighbours overlap by
            // one pixel and their thin edges fall together into one grid line.
            store.parts.push_back(Field(x - 2, y - 2, x + 116, y + 67));
        }
        pages.push_back(store);
    }
    // Align 2 on the three option labels makes their texts end at x = 640 whatever their length,
    // so they line up on the right.
    pages.push_back({"Data/Art2D/Interface/Location.tga", "LOCATION", 0, {
        Panel(44, 140, 478, 362, "LOCATIONS"), Field(52, 150, 410, 356), Field(446, 178, 466, 320),
        Panel(44, 382, 418, 626), Panel(44, 646, 418, 754, "BAG LIMITS"),
        Frame(507, 153, 963, 491), Panel(490, 512, 980, 730),
        Label(510, 520, "START TIME"), Field(505, 540, 583, 560),
        Label(780, 520, "GAME SPEED"), Field(793, 540, 847, 560),
        Label(640, 602, "SNOW AND RAIN", 2), Label(640, 650, "DANGEROUS ANIMALS", 2), Label(640, 697, "EXPERT HUNTER", 2),
        next, back}});
    pages.push_back({"Data/Art2D/Interface/ChooseMapLocation.tga", "START POSITION", 0, {
        Frame(286, 142, 736, 587), Label(512, 600, "CLICK ON THE MAP TO CHOOSE WHERE YOUR HUNT STARTS", 1), next, back}});
    pages.push_back({"Data/Art2D/Interface/ChooseHunter.tga", "LOBBY", 0, {
        Frame(82, 152, 454, 720), Panel(484, 146, 990, 352, "HUNTERS"), Field(492, 156, 916, 344), Field(953, 182, 976, 314),
        Panel(484, 400, 990, 620), Label(496, 425, "LOCATION"), Label(496, 504, "GAME TYPE"), Label(496, 579, "PLAYERS"),
        next, back}});
    pages.push_back({"Data/Art2D/Interface/LaunchServer.tga", "LAUNCH SERVER", 0, {
        Panel(60, 140, 370, 660, "MATCH"), Label(152, 181, "First Trophy Hunt"), Label(152, 228, "Most Points Hunt"),
        Label(152, 273, "Best Trophy Hunt"), Rule(80, 320, 350), Label(112, 355, "Show hunters"),
        Label(112, 419, "Publish online"), Label(112, 483, "Random maps"), Label(112, 552, "Auto kick"),
        Label(112, 618, "No vehicles"),
        Panel(392, 140, 652, 480, "SERVER"), Label(412, 153, "Server name"), Field(410, 173, 630, 197),
        Label(412, 228, "Time limit (min.)"), Field(444, 248, 568, 272),
        Label(412, 302, "Maximum players"), Field(444, 322, 568, 346),
        Label(412, 376, "Password"), Field(444, 396, 596, 421), Label(562, 442, "Dedicated", 2),
        Panel(690, 160, 984, 500), next, back}});
    pages.push_back({"Data/Art2D/Interface/JoinLocalGame.tga", "JOIN A LOCAL GAME", 0, {
        Panel(60, 190, 956, 556), Label(88, 200, "SERVER"), Label(560, 200, "MAP"), Label(830, 200, "PLAYERS"),
        Field(74, 222, 882, 548), Field(916, 250, 941, 523), Plate(166, 578, 416, 614), Plate(560, 578, 810, 614), back}});
    // Has the same parts as the local page; just the file and the title differ, so a layout change
    // usually concerns both.
    pages.push_back({"Data/Art2D/Interface/JoinInternetGame.tga", "JOIN AN INTERNET GAME", 0, {
        Panel(60, 190, 956, 556), Label(88, 200, "SERVER"), Label(560, 200, "MAP"), Label(830, 200, "PLAYERS"),
        Field(74, 222, 882, 548), Field(916, 250, 941, 523), Plate(166, 578, 416, 614), Plate(560, 578, 810, 614), back}});
    // Brings its own two plates in the lower right instead of the shared next and back.
    pages.push_back({"Data/Art2D/Interface/HuntSummary.tga", "HUNT SUMMARY", 0, {
        Panel(30, 140, 684, 492, "RESULTS"), Label(197, 154, "WINNER", 2), Field(200, 150, 464, 177),
        Label(48, 258, "HUNTER"), Label(335, 258, "TROPHIES", 1), Label(452, 258, "BEST", 1), Label(572, 258, "POINTS", 1),
        Field(38, 278, 622, 480), Field(647, 309, 669, 443),
        Panel(30, 512, 620, 736, "MESSAGES"), Field(38, 537, 542, 683), Field(574, 563, 595, 648), Field(38, 699, 542, 726),
        Frame(692, 214, 982, 545), Plate(672, 637, 896, 689), Plate(720, 704, 942, 756)}});
    pages.push_back({"Data/Art2D/Interface/Credits.tga", "CREDITS", 0, {Frame(150, 120, 874, 680), back}});
    return pages;
}

// The order is fixed: ground or veil, then bands, then parts. Filling the ground later would paint
// over the page.
void WritePage(CCanvas& c, const CGlyphRaster& raster, const tagPage& page) {
    if (page.opaque) Ground(c);
    else c.FillRect(0, 0, 1024, 768, Rgb(0, 0, 0, 40));   // a light veil keeps text legible on the scenery
    Bands(c, raster, page.title);
    for (const tagPart& p : page.parts) DrawPart(c, raster, p);
}

// ---------------------------------------------------------------- full pictures

// Ridge line of the scenery: a sum of sines, deterministic.
float Ridge(float x, float base, float height, float seed) {
    return base - height * (0.55f * std::sin(x * 0.0061f + seed) + 0.3f * std::sin(x * 0.0147f + seed * 2.3f) +
                            0.15f * std::sin(x * 0.041f + seed * 5.1f));
}

// Paints from far to near: sky, disc, three ridges, firs, ground. Positions are fractions of the
// canvas, while scale sizes the disc and stretches the ridge waves, so a larger canvas with a
// matching scale shows the same view.
void Scenery(CCanvas& c, float scale) {
    const int w = c.Width(), h = c.Height();
    c.VerticalGradient(0, h * 45 / 100, Rgb(44, 70, 104), Rgb(206, 150, 96));
    c.VerticalGradient(h * 45 / 100, h, Rgb(206, 150, 96), Rgb(120, 96, 70));
    // Comes before the ridges so that a ridge rising this high hides part of it.
    c.Circle(w * 0.72f, h * 0.36f, 34 * scale, Rgb(255, 226, 170, 200));
    struct Layer { float base, height, seed; tagPaint top, bottom; };
    // Listed from the farthest to the nearest, because each is filled down to the bottom edge and
    // covers what was drawn before. On 768 rows the first has its base at 353 and varies by at
    // most 77 rows up or down.
    const Layer layers[] = {
        {0.46f, 0.10f, 1.0f, Rgb(96, 98, 118), Rgb(110, 104, 112)},
        {0.54f, 0.08f, 2.7f, Rgb(62, 76, 78), Rgb(70, 80, 74)},
        {0.64f, 0.05f, 4.1f, Rgb(36, 58, 44), Rgb(30, 48, 34)},
    };
    for (const Layer& l : layers) {
        for (int x = 0; x < w; ++x) {
            const float ridge = Ridge(x / scale, l.base * h, l.height * h, l.seed);
            // Each column is filled from the ridge downwards; the lower bound of 0 keeps a ridge
            // above the picture from giving negative rows.
            for (int y = std::max(0, static_cast<int>(ridge)); y < h; ++y) {
                // The divisor is at least 1, so a ridge close to or below the bottom edge cannot
                // cause a division by zero.
                const float t = (y - ridge) / std::max(1.0f, h - ridge);
                // The row the ridge passes through is covered in part, which smooths the outline:
                // with the ridge at 300.25, row 300 gets 0.75 and row 301 onwards is capped at 1.
                c.Blend(x, y, Mix(l.top, l.bottom, t), std::min(1.0f, y + 1.0f - ridge));
            }
        }
    }
    // The near treeline: a row of firs.
    for (int i = 0; i < 60; ++i) {
        // Multiplying by 97 modulo the prime 1031 scatters the firs without random numbers and
        // without two sharing a place: i = 10 gives 970, i = 11 gives 36. Repeated runs therefore
        // draw the same trees.
        const float x = (i * 97 % 1031) * w / 1024.0f, base = h * (0.70f + 0.03f * std::sin(i * 1.7f));
        // Height varies from 0.08 to 0.13 of the picture, about 61 to 100 rows of 768.
        const float tall = h * (0.08f + 0.05f * (0.5f + 0.5f * std::sin(i * 2.9f)));
        const float half = tall * 0.22f;
        c.Polygon({x, base - tall, x + half, base, x - half, base}, Rgb(18, 34, 24));
    }
    // Has the colour of the firs, so those whose base lies below this line merge into it.
    c.FillRect(0, h * 0.70f, w, h, Rgb(18, 34, 24));
}

bool WriteBackground(const std::string& game, const CGlyphRaster&) {
    // Design size, hence scale 1 in the call below.
    CCanvas c(1024, 768);
    Scenery(c, 1.0f);
    return Save(c, game, "Data/Art2D/Interface/Animation/BG.tga");
}

// The animated strip: 20 frames of 512 x 100 in two columns, grass swaying through one
// cycle. An 8-bit picture whose brightness is its opacity (drawn as a dark silhouette).
bool WriteStrip(const std::string& game) {
    const int w = 1024, h = 1000;
    CCanvas c(w, h, Rgb(0, 0, 0, 255));
    for (int f = 0; f < 20; ++f) {
        const float ox = 512.0f * (f % 2), oy = 100.0f * (f / 2);
        // Twenty steps divide the full circle, so the step after frame 19 is frame 0 again and the
        // loop has no jump.
        const float phase = f / 20.0f * 2.0f * static_cast<float>(M_PI);
        c.FillRect(ox, oy + 86, ox + 512, oy + 100, Rgb(255, 255, 255));
        for (int i = 0; i < 150; ++i) {
            // The multipliers spread 150 blades over the frame at different places, with heights
            // from 30 to 79. They depend on i alone, so a blade keeps its place and height in
            // every frame and just its tip moves.
            const float x = ox + 1 + (i * 53 % 510), tall = 30.0f + (i * 37 % 50);
            // Taller blades swing wider: one of height 50 moves up to 3.75 pixels to each side.
            // The offset of 0.7 per blade keeps them from moving in step.
            const float sway = 6.0f * std::sin(phase + i * 0.7f) * tall / 80.0f;
            c.Polygon({x - 2.2f, oy + 100, x + 2.2f, oy + 100, x + sway + 0.4f, oy + 100 - tall}, Rgb(255, 255, 255));
        }
    }
    // One byte per pixel, row after row. Red is enough to read, because black and white alone were
    // painted and the three channels are equal.
    std::vector<unsigned char> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grey[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(std::lround(c.Get(x, y).r * 255.0f));
    unsigned char palette[768];
    // Entry i is the grey i, so a pixel's index is also its brightness. Any other palette would
    // change the opacity that the strip stands for.
    for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<unsigned char>(i);
    return WritePcx8(game + "/Data/Art2D/Interface/Animation/FG.pcx", w, h, grey, palette);
}

bool WriteSplash(const std::string& game, const CGlyphRaster& raster) {
    CCanvas c(1024, 768);
    Scenery(c, 1.0f);
    // A veil that grows darker downwards sets the lettering off from the scenery; it has to come
    // after the scenery and before the texts.
    c.VerticalGradient(0, 768, Rgb(0, 0, 0, 60), Rgb(0, 0, 0, 150));
    c.ShadowText(raster, 512, 190, "KESTRELMARK", 1, GOLD, 1);
    c.ShadowText(raster, 512, 262, "A HUNTING SIMULATION", 3, CREAM, 1);
    c.ShadowText(raster, 512, 712, "Loading...", 3, CREAM, 1);
    // The empty track of the loading bar, 900 x 24. Its height is that of a loading segment as
    // drawn.
    DrawPart(c, raster, Field(62, 738, 962, 762));
    return Save(c, game, "Data/Art2D/Interface/KM2003_Splash.tga");
}

bool WriteTips(const std::string& game, const CGlyphRaster& raster) {
    CCanvas c(1024, 768);
    // A full ground instead of the veil of the pages, so this picture does not depend on anything
    // behind it.
    Ground(c);
    Bands(c, raster, "PREPARING THE HUNT");
    DrawPart(c, raster, Panel(226, 136, 796, 516, "HUNTING TIP"));
    DrawPart(c, raster, Field(60, 548, 964, 608));
    return Save(c, game, "Data/Art2D/Interface/Tips.tga");
}

// A message box: its caption band, text area and button plates, in the box's own pixels
// (the box is drawn stretched over its rectangle of the design grid).
bool WriteBox(const std::string& game, const CGlyphRaster& raster, const char* file, tagRect box, tagRect caption,
              tagRect text, std::vector<tagRect> buttons, const char* title = nullptr) {
    // The width is always 512. A box of up to 300 rows is stretched to a height of 256, while a
    // taller one keeps its own: 256 rows give 256, 200 rows would give a factor of 1.28 and again
    // 256, and 512 rows stay 512.
    const float sx = 512.0f / (box.r - box.l), sy = (box.b - box.t) > 300 ? 1.0f : 256.0f / (box.b - box.t);
    const int w = 512, h = static_cast<int>(std::lround((box.b - box.t) * sy));
    CCanvas c(w, h);
    // Takes off the box origin first and then scales. The caption 269,308-755,342 in a box
    // starting at 256,256 becomes 13,52-499,86.
    auto map = [&](const tagRect& r) {
        return tagRect{(r.l - box.l) * sx, (r.t - box.t) * sy, (r.r - box.l) * sx, (r.b - box.t) * sy};
    };
    c.RoundRect(0, 0, w, h, 16, Rgb(10, 20, 14, 235));
    c.RoundFrame(4, 4, w - 4, h - 4, 12, 1, PANEL_INNER);
    c.RoundFrame(0, 0, w, h, 16, 3, PANEL_EDGE);
    const tagRect cap = map(caption);
    c.RoundRect(cap.l, cap.t, cap.r, cap.b, 6, Rgb(44, 64, 40, 230));
    c.RoundFrame(cap.l, cap.t, cap.r, cap.b, 6, 1, PANEL_EDGE);
    const tagRect body = map(text);
    // The margins here and around the buttons are added after the conversion, so they keep their
    // size in canvas pixels whatever the scale.
    c.RoundRect(body.l - 6, body.t - 6, body.r + 6, body.b + 6, 6, Rgb(0, 0, 0, 70));
    for (const tagRect& b : buttons) {
        const tagRect p = map(b);
        c.RoundRect(p.l - 4, p.t - 3, p.r + 4, p.b + 3, 8, PLATE_FILL);
        c.RoundFrame(p.l - 4, p.t - 3, p.r + 4, p.b + 3, 8, 1, PLATE_EDGE);
    }
    if (title) c.ShadowText(raster, (cap.l + cap.r) * 0.5f, cap.t + (cap.b - cap.t) * 0.5f - 9, title, 3, GOLD, 1);
    return Save(c, game, file);
}

// The award pictures share this layout and differ in the two texts and the medal colour.
bool WriteAward(const std::string& game, const CGlyphRaster& raster, const char* file, const char* title,
                const char* line, tagPaint medal) {
    // The box covers 192,144-832,624 of the design grid; its button sits at 294,542-482,582.
    CCanvas c(640, 480);
    c.RoundRect(0, 0, 640, 480, 20, Rgb(10, 20, 14, 240));
    c.RoundFrame(0, 0, 640, 480, 20, 3, PANEL_EDGE);
    c.RoundFrame(6, 6, 634, 474, 15, 1, PANEL_INNER);
    c.ShadowText(raster, 320, 34, title, 2, GOLD, 1);
    c.ShadowText(raster, 320, 82, line, 3, CREAM, 1);
    // A medal on a ribbon.
    c.Polygon({290, 120, 350, 120, 372, 230, 320, 200, 268, 230}, Rgb(150, 30, 36));
    // The shadow is 8 pixels lower and 2 wider than the medal, so it shows below it. Both follow
    // the ribbon to hide its lower part.
    c.Circle(320, 270, 78, Rgb(0, 0, 0, 120));
    c.Circle(320, 262, 76, medal);
    c.Ring(320, 262, 76, 4, Rgb(255, 244, 200, 200));
    c.Ring(320, 262, 58, 2, Rgb(90, 60, 10, 160));
    c.ShadowText(raster, 320, 250, "KM", 2, Rgb(90, 60, 10), 1);
    // The button of the grid, less the box origin 192,144, is 102,398-290,438; the plate is 4
    // pixels larger on each side.
    c.RoundRect(98, 394, 294, 442, 8, PLATE_FILL);
    c.RoundFrame(98, 394, 294, 442, 8, 1, PLATE_EDGE);
    return Save(c, game, file);
}

// ---------------------------------------------------------------- small pictures

// The pointer: white (tinted by the pointer colour when drawn) with a darker rim.
bool WritePointer(const std::string& game) {
    CCanvas c(32, 32);
    // Points are flat x, y pairs. This darker outline goes first and the smaller white shape over
    // it, leaving the rim; the other order would bury the white.
    const std::vector<float> arrow = {1, 1, 1, 26, 7.5f, 20.5f, 12, 30, 16, 28, 11.5f, 19, 20, 19};
    c.Polygon(arrow, Rgb(90, 90, 90));
    std::vector<float> inner = {2.6f, 4.2f, 2.6f, 22.4f, 8, 17.6f, 12.6f, 27, 14, 26.3f, 9.6f, 17.6f, 16.4f, 17.6f};
    c.Polygon(inner, Rgb(255, 255, 255));
    return Save(c, game, "Data/Art2D/Cursors/Pointer.tga");
}

// A left arrow; the right one is the same picture mirrored.
bool WriteArrow(const std::string& game) {
    CCanvas c(32, 64);
    // A larger, fainter triangle under the solid one gives the arrow a soft border.
    c.Polygon({26, 6, 26, 58, 4, 32}, Rgb(255, 255, 255, 110));
    c.Polygon({23, 13, 23, 51, 8, 32}, Rgb(255, 255, 255));
    return Save(c, game, "Data/Art2D/Interface/LR_Arrow.tga");
}

// Up arrow in the upper 32 rows, down arrow in the lower 32.
bool WriteUpDown(const std::string& game) {
    CCanvas c(32, 64);
    // The two arrows mirror each other about row 32 and stay 5 rows away from it, so neither half
    // shows a piece of the other when cut apart.
    c.Polygon({4, 27, 28, 27, 16, 5}, Rgb(255, 255, 255));
    c.Polygon({4, 37, 28, 37, 16, 59}, Rgb(255, 255, 255));
    return Save(c, game, "Data/Art2D/Interface/UpDown.tga");
}

bool WriteChecks(const std::string& game) {
    bool ok = true;
    // Both pictures share the same box, so switching between them changes nothing but the tick.
    for (int on = 0; on < 2; ++on) {
        CCanvas c(32, 32);
        c.RoundRect(2, 2, 30, 30, 5, Rgb(0, 0, 0, 150));
        c.RoundFrame(2, 2, 30, 30, 5, 2.5f, Rgb(255, 255, 255));
        if (on) {
            // The two strokes of the tick meet at 13.5,23.
            c.Line(8, 16.5f, 13.5f, 23, 4.0f, Rgb(255, 255, 255));
            c.Line(13.5f, 23, 24.5f, 8.5f, 4.0f, Rgb(255, 255, 255));
        }
        // With &= the save runs even after an earlier failure, so one bad file does not keep the
        // other from being written.
        ok &= Save(c, game, on ? "Data/Art2D/Interface/CheckOn.tga" : "Data/Art2D/Interface/CheckOff.tga");
    }
    return ok;
}

bool WriteSliders(const std::string& game) {
    bool ok = true;
    // The knob has the same place and size in both states; hovering just brightens its colour and
    // highlight, so it does not appear to jump.
    for (int hover = 0; hover < 2; ++hover) {
        CCanvas c(32, 32);
        c.Circle(16, 17, 12, Rgb(0, 0, 0, 120));
        c.Circle(16, 16, 12, hover ? Rgb(250, 226, 130) : Rgb(196, 172, 96));
        c.Ring(16, 16, 12, 2, Rgb(90, 70, 30));
        c.Circle(13, 12, 4, Rgb(255, 255, 255, hover ? 150 : 90));
        ok &= Save(c, game, hover ? "Data/Art2D/Interface/SliderOn.tga" : "Data/Art2D/Interface/SliderOff.tga");
    }
    CCanvas track(256, 16);
    // The bar fills the middle 8 of 16 rows, so its centre line is that of the picture.
    track.RoundRect(2, 4, 254, 12, 4, Rgb(0, 0, 0, 200));
    track.RoundFrame(2, 4, 254, 12, 4, 1, FIELD_EDGE);
    ok &= Save(track, game, "Data/Art2D/Interface/SliderBG.tga");
    return ok;
}

bool WriteTextBox(const std::string& game) {
    CCanvas c(128, 32);
    c.RoundRect(1, 1, 127, 31, 5, Rgb(0, 0, 0, 170));
    c.RoundFrame(1, 1, 127, 31, 5, 1.5f, Rgb(230, 230, 230, 230));
    return Save(c, game, "Data/Art2D/Interface/TextBox.tga");
}

bool WritePins(const std::string& game) {
    bool ok = true;
    for (int red = 0; red < 2; ++red) {
        CCanvas c(32, 32);
        const tagPaint head = red ? Rgb(220, 40, 36) : Rgb(60, 200, 70);
        // The needle goes first and the head covers its upper end, since the head reaches down to
        // row 17. The lower tip is at 16,30 for both colours.
        c.Line(16, 14, 16, 30, 2.5f, Rgb(40, 40, 40));
        c.Circle(17, 10, 8, Rgb(0, 0, 0, 110));
        c.Circle(16, 9, 8, head);
        c.Circle(13.5f, 6.5f, 3, Rgb(255, 255, 255, 150));
        ok &= Save(c, game, red ? "Data/Art2D/Interface/Pin_Map_Red.tga" : "Data/Art2D/Interface/Pin_Map_Green.tga");
    }
    return ok;
}

// One segment of the loading bar (drawn 12 x 24 design pixels).
bool WriteLoadingUnit(const std::string& game) {
    CCanvas c(16, 32);
    // The picture has the 1 : 2 proportions of the drawn size, so it is not distorted. The 2 pixel
    // margins leave a gap between segments set side by side.
    c.RoundRect(2, 2, 14, 30, 3, Rgb(236, 210, 112));
    c.RoundRect(4, 4, 12, 14, 2, Rgb(255, 246, 200, 140));
    return Save(c, game, "Data/Art2D/Interface/LoadingUnit.tga");
}

bool WriteRibbon(const std::string& game, const CGlyphRaster& raster) {
    CCanvas c(128, 128);
    c.Polygon({40, 60, 62, 66, 46, 124, 36, 110, 24, 116}, Rgb(30, 60, 150));
    c.Polygon({88, 60, 66, 66, 82, 124, 92, 110, 104, 116}, Rgb(30, 60, 150));
    for (int i = 0; i < 16; ++i) {
        // Sixteen discs stand 22.5 degrees apart on a circle of radius 34; i = 4 lands at 64,86.
        // At about 13 pixels apart with a radius of 13 they overlap into a scalloped rim, and the
        // larger disc drawn next closes the middle.
        const float a = i * static_cast<float>(M_PI) / 8.0f;
        c.Circle(64 + 34 * std::cos(a), 52 + 34 * std::sin(a), 13, Rgb(180, 30, 36));
    }
    c.Circle(64, 52, 36, Rgb(200, 40, 44));
    c.Circle(64, 52, 24, Rgb(240, 214, 120));
    c.Text(raster, 64, 45, "1st", 4, Rgb(110, 20, 20), 1);
    return Save(c, game, "Data/Art2D/Interface/Ribbon.tga");
}

// A frame drawn over a picture: the edge only, the middle transparent.
bool WriteScreenshotFrame(const std::string& game) {
    CCanvas c(512, 384);
    // A wide dark band first, then a gold line near its inner side and one on its outer side.
    // Drawn the other way round, the band would cover both lines.
    c.RoundFrame(0, 0, 512, 384, 10, 10, Rgb(10, 20, 14, 230));
    c.RoundFrame(6, 6, 506, 378, 6, 2, PANEL_EDGE);
    c.RoundFrame(0, 0, 512, 384, 10, 2, PANEL_EDGE);
    return Save(c, game, "Data/Art2D/Interface/ScreenshotFrame.tga");
}

bool WritePlayerName(const std::string& game, const CGlyphRaster& raster) {
    // Over 256,256-768,512: the name field at 353,360-668,376, the buttons at y 404-438.
    CCanvas c(512, 256);
    c.RoundRect(0, 0, 512, 256, 16, Rgb(10, 20, 14, 240));
    c.RoundFrame(0, 0, 512, 256, 16, 3, PANEL_EDGE);
    c.RoundFrame(5, 5, 507, 251, 12, 1, PANEL_INNER);
    c.ShadowText(raster, 256, 30, "NEW PLAYER", 2, GOLD, 1);
    // Starts at 97, the left end of the name field below, so the prompt and the typed text line
    // up.
    c.ShadowText(raster, 97, 78, "Type the name of the new player:", 3, CREAM);
    // The name field less the box origin 256,256 is 97,104-412,120; the drawn field is 6 pixels
    // larger on each side.
    c.RoundRect(91, 98, 418, 126, 4, FIELD_FILL);
    c.RoundFrame(91, 98, 418, 126, 4, 1, FIELD_EDGE);
    // The left edges of the two buttons in box pixels; each plate reaches 4 pixels to the left and
    // 3 above and below the button rows 148-182.
    for (float x : {77.0f, 268.0f}) {
        c.RoundRect(x - 4, 145, x + 174, 185, 8, PLATE_FILL);
        c.RoundFrame(x - 4, 145, x + 174, 185, 8, 1, PLATE_EDGE);
    }
    return Save(c, game, "Data/Art2D/Interface/PlayerName.tga");
}

bool WriteFavorites(const std::string& game, const CGlyphRaster& raster) {
    CCanvas c(1024, 768);
    // A much denser veil than that of the pages, 210 against 40, which is why this screen is
    // composed here and not in Pages().
    c.FillRect(0, 0, 1024, 768, Rgb(4, 8, 6, 210));
    Bands(c, raster, "FAVORITE SERVERS");
    DrawPart(c, raster, Panel(70, 128, 960, 676));
    DrawPart(c, raster, Field(86, 144, 886, 598));
    DrawPart(c, raster, Field(915, 183, 941, 556));
    // Four equal plates in one row: the first value gives 115 to 282.
    for (float x : {119.0f, 312.0f, 505.0f, 695.0f}) DrawPart(c, raster, Plate(x - 4, 628, x + 163, 660));
    return Save(c, game, "Data/Art2D/Interface/Favorites.tga");
}

bool WriteBrowserBadge(const std::string& game, const CGlyphRaster& raster) {
    // Shown keeping its proportions in 136,457-338,488 (about 6.5 : 1).
    CCanvas c(260, 40);
    c.RoundRect(2, 2, 258, 38, 10, Rgb(28, 48, 36, 235));
    c.RoundFrame(2, 2, 258, 38, 10, 2, PANEL_EDGE);
    c.ShadowText(raster, 130, 11, "SERVER BROWSER", 3, CREAM, 1);
    bool ok = Save(c, game, "Data/Art2D/Interface/GameSpy.tga");
    // The glow has the size of the badge, so the two can be laid exactly over each other. Its
    // shape keeps 4 pixels from the border to give the blur room to fade.
    CCanvas glow(260, 40);
    glow.RoundRect(4, 4, 256, 36, 12, Rgb(255, 236, 150, 255));
    glow.BlurAlpha(3);
    ok &= Save(glow, game, "Data/Art2D/Interface/GameSpy_glow.tga");
    return ok;
}

}  // namespace

// Returns 0 when everything was written.
int WriteInterfaceArt(const std::string& game, const CGlyphRaster& raster) {
    int failures = 0;
    // Counts writer calls, so a writer that saves several pictures, such as WriteChecks, adds one
    // however many of them fail.
    auto check = [&](bool ok) { if (!ok) ++failures; };
    for (const tagPage& page : Pages()) {
        // A new canvas for each page, so nothing of the page before shows through the transparent
        // areas.
        CCanvas c(1024, 768);
        WritePage(c, raster, page);
        check(Save(c, game, page.file));
    }
    check(WriteBackground(game, raster));
    check(WriteStrip(game));
    check(WriteSplash(game, raster));
    check(WriteTips(game, raster));
    // The variant without buttons, with a lower caption and a taller text area than the ones with
    // buttons.
    check(WriteBox(game, raster, "Data/Art2D/Interface/MessageBox0.tga", {256, 256, 768, 512}, {269, 308, 755, 342},
                   {286, 357, 739, 438}, {}));
    // The single button is centred in the box; the next variant puts two at equal height around
    // the same centre.
    check(WriteBox(game, raster, "Data/Art2D/Interface/MessageBox1.tga", {256, 256, 768, 512}, {269, 286, 755, 318},
                   {286, 334, 739, 398}, {{439, 427, 586, 450}}));
    check(WriteBox(game, raster, "Data/Art2D/Interface/MessageBox2.tga", {256, 256, 768, 512}, {269, 286, 755, 318},
                   {286, 334, 739, 398}, {{355, 427, 502, 450}, {523, 427, 670, 450}}));
    // The big boxes are 512 rows high, above the limit of 300 in WriteBox, so they come out as 512
    // x 512 without scaling.
    check(WriteBox(game, raster, "Data/Art2D/Interface/MessageBox1Big.tga", {256, 128, 768, 640}, {269, 165, 755, 198},
                   {291, 210, 734, 442}, {{438, 468, 586, 494}}));
    check(WriteBox(game, raster, "Data/Art2D/Interface/MessageBox2Big.tga", {256, 128, 768, 640}, {269, 165, 755, 198},
                   {291, 210, 734, 442}, {{337, 468, 487, 494}, {538, 468, 688, 494}}));
    check(WriteAward(game, raster, "Data/Art2D/Interface/KestrelMark.tga", "MASTER HUNTER",
                     "You have reached the highest rank!", Rgb(226, 190, 90)));
    check(WriteAward(game, raster, "Data/Art2D/Interface/TrophyBear.tga", "GRAND SLAM",
                     "A trophy of every big-game species!", Rgb(200, 200, 210)));
    check(WritePointer(game));
    check(WriteArrow(game));
    check(WriteUpDown(game));
    check(WriteChecks(game));
    check(WriteSliders(game));
    check(WriteTextBox(game));
    check(WritePins(game));
    check(WriteLoadingUnit(game));
    check(WriteRibbon(game, raster));
    check(WriteScreenshotFrame(game));
    check(WritePlayerName(game, raster));
    check(WriteFavorites(game, raster));
    check(WriteBrowserBadge(game, raster));
    return failures;
}
