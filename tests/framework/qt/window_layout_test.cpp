// The window laid out from dialog template 102: every control with its id, kind, text and place,
// the conversion from dialog units, the frame, the Tab order and the icons.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "framework/qt/controls.h"
#include "framework/qt/dialog_backend.h"
#include "framework/qt/dialog_units.h"
#include "tests/framework/qt/recording_dialog.h"
#include "tests/support/qt_input.h"

namespace tolvik::test {
namespace {

using res::ControlKind;

// Checks how a dialog template becomes a Qt window, from unit arithmetic up to drawn pixels. The
// conversion functions and the icons are tested directly, while the layout tests share a fixture
// that shows a dialog and reaches its real widgets through the backend. Widgets are addressed
// either by position in the template's control list or by control id, and the two numberings are
// unrelated. Where a property shows in the drawing, the widget is grabbed into an image and its
// pixels are examined. The painting test brings its own dialog, whose paint handler records what
// it was told.
TEST(DialogUnits, ConvertEachEdgeRoundingHalvesUp) {
    // The platform's 8-point dialog font: 6 by 13 pixels.
    const fw::qt::DialogBaseUnits units{6, 13};
    // The inputs are in dialog units, the expected rectangle in pixels. QRect takes a position and
    // a size here, not two corners, so its last two numbers are the rounded right and bottom edges
    // minus the rounded left and top ones.
    struct Case {
        int x, y, cx, cy;
        QRect expected;
    };
    // The second row tells edge rounding from size rounding: 121 units high on its own is 196.625,
    // which would round to 197, but the bottom edge 203 minus the top edge 7 gives 196.
    const Case cases[] = {
        {0, 0, 334, 170, QRect(0, 0, 501, 276)},    // the window's client area
        {3, 4, 148, 121, QRect(5, 7, 222, 196)},    // 4.5 -> 5, 6.5 -> 7, 226.5 -> 227, 203.1 -> 203
        {4, 131, 17, 15, QRect(6, 213, 26, 24)},    // 31.5 -> 32: both edges round on their own
        {24, 131, 17, 15, QRect(36, 213, 26, 24)},  // 61.5 -> 62
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fw::qt::dialogRectToPixels(units, c.x, c.y, c.cx, c.cy), c.expected)
            << c.x << "," << c.y << " " << c.cx << "x" << c.cy;
    }
}

// The negative case separates rounding away from zero from rounding up: -18 / 4 is -4.5, which
// must become -5, where rounding up would give -4.
TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
    EXPECT_EQ(fw::qt::mulDiv(3, 6, 4), 5);
    EXPECT_EQ(fw::qt::mulDiv(-3, 6, 4), -5);
    EXPECT_EQ(fw::qt::mulDiv(5, 6, 4), 8);  // 7.5
    EXPECT_EQ(fw::qt::mulDiv(1, 1, 3), 0);
    // A zero divisor gives -1 instead of a trap. A true quotient can also be -1, so the result
    // alone does not tell a caller which of the two happened.
    EXPECT_EQ(fw::qt::mulDiv(1, 1, 0), -1);
}

// The requested family is meant not to exist, so the font that comes back depends on the machine.
// The expected values are therefore measured from that same font instead of being written as fixed
// numbers; just the point size is fixed.
TEST(DialogUnits, BaseUnitsAreTheAverageLetterWidthAndTheLineHeight) {
    const QFont font = fw::qt::dialogFont("No Such Font Anywhere", 8);
    const QFontMetrics metrics(font);
    // The 52 letters' extent, and their average width rounded half up.
    const int extent =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const fw::qt::DialogBaseUnits units = fw::qt::dialogBaseUnits(font);
    // An extent of 338 gives 338 / 52 = 6.5, plus 0.5 is 7, so a half goes up; 337 stays just
    // below and gives 6.
    EXPECT_EQ(units.x, static_cast<int>(std::floor(extent / 52.0 + 0.5))) << "extent " << extent;
    EXPECT_EQ(units.y, metrics.height());
    EXPECT_EQ(font.pointSize(), 8);
}

// Shows a fresh dialog before each test. A failed show is a fatal failure in SetUp, so GoogleTest
// does not run the test body and no test meets the null backend.
class WindowLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(show(dialog));
        // Fetched after the show has succeeded. The fixture just borrows the pointer and never
        // deletes it.
        backend = fw::qt::backendOf(dialog);
    }
    RecordingDialog dialog;
    fw::qt::QtDialogBackend* backend = nullptr;
};

// Decides by the widget's dynamic type, so a null or differently typed widget gives false. The
// push button and check box cases cannot be confused, because QCheckBox and QPushButton are
// siblings under QAbstractButton. The switch has no default, which lets a compiler warn when a new
// kind lacks a case.
bool isKind(const QWidget* widget, ControlKind kind) {
    switch (kind) {
        case ControlKind::ListBox:
            return dynamic_cast<const fw::qt::ListBox*>(widget) != nullptr;
        case ControlKind::PushButton:
            return qobject_cast<const QPushButton*>(widget) != nullptr;
        case ControlKind::CheckBox:
            return qobject_cast<const QCheckBox*>(widget) != nullptr;
        case ControlKind::Edit:
            return dynamic_cast<const fw::qt::EditControl*>(widget) != nullptr;
        case ControlKind::Static:
            return qobject_cast<const QLabel*>(widget) != nullptr;
        case ControlKind::GroupBox:
            return qobject_cast<const QGroupBox*>(widget) != nullptr;
        case ControlKind::UpDown:
            return dynamic_cast<const fw::qt::UpDownControl*>(widget) != nullptr;
    }
    return false;
}

// Tries one Qt base class after another. QAbstractButton covers push buttons and check boxes
// alike. A widget that matches none of them gives an empty string, so an empty result does not
// prove that the widget shows nothing.
QString shownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return group->title();
    }
    return {};
}

TEST_F(WindowLayout, EveryControlOfTheTemplateIsThereWithItsIdKindAndText) {
    const res::DialogTemplate& layout = backend->dialogTemplate();
    // Fatal on purpose: the loop below checks whatever the template holds, so a template that lost
    // entries would otherwise pass unnoticed.
    ASSERT_EQ(layout.controls.size(), 30u);
    for (size_t i = 0; i < layout.controls.size(); ++i) {
        const res::ControlTemplate& control = layout.controls[i];
        SCOPED_TRACE(testing::Message() << "control " << control.id << " \"" << control.text << "\"");
        const QWidget* widget = backend->controlAt(i);
        ASSERT_NE(widget, nullptr);
        // The controls are direct children of the window, even those drawn inside the group box.
        // Other tests rely on this when they use a control's geometry as window coordinates.
        EXPECT_EQ(widget->parentWidget(), backend->window());
        EXPECT_TRUE(isKind(widget, control.kind));
        EXPECT_TRUE(widget->isVisible());
        // shownText has no branch for lists and arrow pairs, so their template text is not
        // compared.
        if (control.kind != ControlKind::UpDown && control.kind != ControlKind::ListBox) {
            EXPECT_EQ(shownText(widget).toStdString(), std::string(control.text));
        }
        // Entries with id -1 can be reached by index but not by id, so the lookups are tried just
        // for the others.
        if (control.id != -1) {
            EXPECT_EQ(backend->control(control.id), widget);
            EXPECT_TRUE(dialog.hasControl(control.id));
        }
    }
    EXPECT_FALSE(dialog.hasControl(1));
    EXPECT_EQ(backend->control(-1), nullptr);
}

// Worked out by hand from the rule, x = units × 7 / 4 and y = units × 13 / 8 with each edge rounded
// on its own (halves up), for the base units of DejaVu Sans at 8 points, the sans-serif font that
// comes with Qt on Debian and stands in for the template's "MS Sans Serif": 7 by 13 pixels.
TEST_F(WindowLayout, TheWindowAndItsControlsHaveThePixelsOfTheirDialogUnits) {
    const QFontMetrics metrics(backend->window()->font());
    // The same average as in the base unit test, in whole numbers: 364 / 26 = 14, plus 1 is 15,
    // halved is 7. An extent of 338 still gives 7, while 337 gives 6.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // With another font the hand-computed pixels below do not apply, so the test is skipped
    // instead of failing. The message names the font and its units, so that the reason shows in
    // the log.
    if ((letters / 26 + 1) / 2 != 7 || metrics.height() != 13) {
        GTEST_SKIP() << "the pixels here are for 7 by 13 base units; this machine's dialog font, "
                     << QFontInfo(backend->window()->font()).family().toStdString() << ", has "
                     << (letters / 26 + 1) / 2 << " by " << metrics.height();
    }
    EXPECT_EQ(backend->window()->size(), QSize(585, 276)) << "334 x 170 units: 584.5 -> 585, 276.25 -> 276";
    struct Place {
        // A position in the template's control list, not a control id, so entries without an id of
        // their own can be listed as well.
        int templateIndex;
        QRect pixels;
        const char* units;
    };
    const Place places[] = {
        {0, QRect(5, 7, 259, 196), "list 3,4 148x121: 5.25 -> 5, 6.5 -> 7, 264.25 -> 264, 203.125 -> 203"},
        {1, QRect(7, 213, 30, 24), "Add 4,131 17x15: 7, 212.875 -> 213, 36.75 -> 37, 237.25 -> 237"},
        {2, QRect(42, 213, 30, 24), "Remove 24,131 17x15: 42, 71.75 -> 72"},
        {4, QRect(245, 211, 19, 26),
         "arrows 140,130 11x16: 245, 211.25 -> 211, 264.25 -> 264, 237.25 -> 237"},
        {6, QRect(88, 244, 105, 16),
         "Remember list 50,150 60x10: 87.5 -> 88, 243.75 -> 244, 192.5 -> 193, 260"},
        {7, QRect(287, 18, 280, 19), "name 164,11 160x12: 287, 17.875 -> 18, 567, 37.375 -> 37"},
        {13, QRect(525, 239, 39, 13),
         "1024k 300,147 22x8: 525, 238.875 -> 239, 563.5 -> 564, 251.875 -> 252"},
        {16, QRect(275, 2, 303, 226),
         "frame 157,1 173x139: 274.75 -> 275, 1.625 -> 2, 577.5 -> 578, 227.5 -> 228"},
    };
    for (const Place& place : places) {
        EXPECT_EQ(backend->controlAt(static_cast<size_t>(place.templateIndex))->geometry(), place.pixels)
            << place.units;
    }
}

// A minimum equal to the opening size rules out shrinking, and a larger maximum leaves room to
// grow. Changing either side of that pair, or the window flags, changes what the user can do with
// the frame.
TEST_F(WindowLayout, TheWindowOpensAtTheTemplatesSizeGrowsButNeverShrinksAndCannotBeMinimized) {
    QDialog* window = backend->window();
    EXPECT_EQ(window->minimumSize(), window->size()) << "it opens at its smallest, the template's size";
    EXPECT_GT(window->maximumWidth(), window->width());
    EXPECT_GT(window->maximumHeight(), window->height());
    EXPECT_FALSE(window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    // The distance adds the horizontal and vertical offsets. Centres are whole pixels, so odd and
    // even sizes can differ by one each way, and the limit of 2 allows for that.
    EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 2)
        << "centred on the screen";
    // The title is empty until the program sets one. After that both the dialog's own getter and
    // the Qt window must report the new text.
    EXPECT_EQ(dialog.GetWindowText(), "");
    dialog.SetWindowText("Tolvik");
    EXPECT_EQ(window->windowTitle(), "Tolvik");
    EXPECT_EQ(dialog.GetWindowText(), "Tolvik");
}

// The columns of the control, as drawn, that hold pixels of the given kind.
struct Columns {
    // -1 means that no column matched. Both fields are set together, so testing the first is
    // enough.
    int first = -1;
    int last = -1;
};
// Scans from left to right and leaves a column at its first matching pixel. The first hit fixes
// `first`, and every hit moves `last`, so gaps are ignored: hits in columns 3, 4 and 9 give 3 and
// 9.
template <typename Pick>
Columns columnsOf(QWidget* widget, Pick pick) {
    const QImage image = widget->grab().toImage();
    Columns columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (pick(image.pixel(x, y))) {
                columns.first = columns.first < 0 ? x : columns.first;
                columns.last = x;
                break;
            }
        }
    }
    return columns;
}

// Text: dark pixels. A check box's box: the white of an edit's background, which nothing else
// in the control is drawn with.
bool isInk(QRgb pixel) {
    // Black text has grey value 0 and counts. Smoothed edge pixels of 110 or more do not, so a
    // measured gap ends at the solid part of a letter.
    return qGray(pixel) < 110;
}
bool isBoxWhite(QRgb pixel) {
    // The mask drops the alpha byte, so the comparison is of colour alone. Anything slightly off
    // white fails.
    return (pixel & 0xFFFFFFu) == 0xFFFFFFu;
}

TEST_F(WindowLayout, TheStylesShowInHowTheControlsAreDrawn) {
    struct Text {
        int templateIndex;
        const char* style;
    };
    for (const Text& text : {Text{13, "right"}, Text{12, "left"}, Text{26, "centre"}}) {
        SCOPED_TRACE(text.style);
        QWidget* label = backend->controlAt(static_cast<size_t>(text.templateIndex));
        const Columns ink = columnsOf(label, isInk);
        ASSERT_GE(ink.first, 0) << "no text drawn";
        const int leftGap = ink.first;
        // Columns count from 0, so the last one is width - 1. In a label 39 wide, ink ending at
        // column 37 leaves a gap of 1.
        const int rightGap = label->width() - 1 - ink.last;
        // A small gap on the aligned side is not enough, since text that fills its label has that
        // for any alignment. The other gap must be larger by more than 2 pixels, so the label
        // needs spare room for the test to tell anything.
        if (std::string_view(text.style) == "right") {
            EXPECT_LE(rightGap, 2);
            EXPECT_GT(leftGap, rightGap + 2);
        } else if (std::string_view(text.style) == "left") {
            EXPECT_LE(leftGap, 2);
            EXPECT_GT(rightGap, leftGap + 2);
        } else {
            EXPECT_LE(std::abs(leftGap - rightGap), 2) << leftGap << " | " << rightGap;
        }
    }
    // "16 bits" and "Difference" have their text left of the box, "Mode 21" right of it.
    for (const int id : {1031, 1053, 1008}) {
        SCOPED_TRACE(id);
        QWidget* box = backend->control(id);
        const Columns white = columnsOf(box, isBoxWhite);
        ASSERT_GE(white.first, 0) << "no box drawn";
        // The white box must lie wholly within the outer third on its side, so `last` is checked
        // for a box on the left and `first` for one on the right.
        if (id == 1008) {
            EXPECT_LT(white.last, box->width() / 3);
        } else {
            EXPECT_GT(white.first, box->width() * 2 / 3);
        }
    }
    // The group box lies under the controls it frames, so clicks reach them.
    const QPoint insideName = backend->control(1023)->geometry().center();
    // childAt takes window coordinates and returns the topmost child there. If the group box were
    // stacked above the edit, it would be returned here and would take the clicks.
    EXPECT_EQ(backend->window()->childAt(insideName), backend->control(1023));
}

// The list is 121 units high at 8 units to a text line, room for about 15 lines. Three rows are
// well below that and 43 well above, so the outcome does not hang on the exact row height.
TEST_F(WindowLayout, TheListShowsAScrollBarOnlyWhenItsRowsOverflow) {
    fw::qt::ListBox* list = backend->listBox(RecordingDialog::kList);
    for (const char* row : {"a", "b", "c"}) {
        dialog.ListAddString(RecordingDialog::kList, row);
    }
    // Lets pending events run first, so the scroll bar's state reflects the rows just added.
    processEvents();
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    for (int i = 0; i < 40; ++i) {
        dialog.ListAddString(RecordingDialog::kList, "more");
    }
    processEvents();
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
}

TEST_F(WindowLayout, TabVisitsTheTabStopsInTemplateOrderAndTheWindowStartsInTheFirst) {
    EXPECT_EQ(dialog.focusedControl(), 1000);
    // Built from the template's own order and tab stop style, so a change to the template changes
    // the expectation with it.
    std::vector<int> expected;
    for (const res::ControlTemplate& control : backend->dialogTemplate().controls) {
        if (control.styles & res::kTabStop) {
            expected.push_back(control.id);
        }
    }
    // The starting focus is the first visit, so the loop begins at 1 and presses Tab once less
    // than there are stops: three stops take two presses. The press after the comparison is the
    // one that wraps.
    std::vector<int> visited{dialog.focusedControl()};
    for (size_t i = 1; i < expected.size(); ++i) {
        pressKey(Qt::Key_Tab);
        visited.push_back(dialog.focusedControl());
    }
    EXPECT_EQ(visited, expected);
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(dialog.focusedControl(), 1000) << "Tab wraps round to the first";
}

TEST_F(WindowLayout, DisabledControlsAreSkippedByTab) {
    // These two buttons follow the list in the Tab order. With both disabled, a single Tab has to
    // pass over two stops in a row to land on 1040.
    dialog.EnableItem(1002, false);
    dialog.EnableItem(1026, false);
    EXPECT_FALSE(dialog.IsItemEnabled(1002));
    EXPECT_TRUE(dialog.IsItemEnabled(1040));
    dialog.GotoDlgCtrl(1000);
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(dialog.focusedControl(), 1040);
}

// Whether the pixel is drawn, on a transparent background.
bool opaque(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y)) > 0;
}

TEST(Icons, TheButtonPicturesFillOnlyTheTopLeftCorner) {
    for (int id : {res::IDI_ADD, res::IDI_REMOVE}) {
        SCOPED_TRACE(id);
        const QIcon icon = fw::iconFor(id);
        ASSERT_FALSE(icon.isNull());
        // Converted to a format with an alpha channel, because the check rests on alpha alone.
        const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(32, 32));
        int inside = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (x < 16 && y < 16) {
                    inside += opaque(image, x, y) ? 1 : 0;
                } else {
                    EXPECT_FALSE(opaque(image, x, y)) << "at " << x << "," << y;
                }
            }
        }
        // The blank area would also be blank in an empty picture. Asking for more than 30 of the
        // 256 corner pixels proves that something was drawn.
        EXPECT_GT(inside, 30);
    }
}

TEST(Icons, TheApplicationIconFillsItsCanvasAndUnknownIdsHaveNone) {
    const QImage image = fw::iconFor(res::IDI_APP).pixmap(32, 32).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_TRUE(opaque(image, 16, 8));   // upper screen
    EXPECT_TRUE(opaque(image, 16, 22));  // lower screen
    EXPECT_FALSE(opaque(image, 0, 0));
    // An unknown id gives a null icon, which callers can test for with isNull.
    EXPECT_TRUE(fw::iconFor(999).isNull());
}

TEST_F(WindowLayout, IconsGoOnTheWindowAndOnTheButtonsTopLeft) {
    dialog.SetIcon(res::IDI_APP, true);
    dialog.SetButtonIcon(1002, res::IDI_ADD);
    EXPECT_FALSE(backend->window()->windowIcon().isNull());
    // The cast checks that the button is the project's own class, which is also what supplies
    // iconOrigin below.
    auto* add = dynamic_cast<fw::qt::IconButton*>(backend->control(1002));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->icon().isNull());
    EXPECT_EQ(add->iconSize(), QSize(32, 32));

    // The picture shows inside the small button, starting near its top-left corner.
    const QImage face = add->grab().toImage();
    const QImage picture = fw::iconFor(res::IDI_ADD).pixmap(32, 32).toImage();
    // Picture coordinates become button coordinates by adding this origin. The comparison stays
    // within the first 12 by 12 pixels of the 32 by 32 picture, as the small button cannot show
    // all of it.
    const QPoint origin = add->iconOrigin();
    int matching = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const QRgb p = picture.pixel(x, y);
            // Just fully opaque pixels are compared, because a translucent one is blended with the
            // button's face and would no longer equal its source colour.
            if (qAlpha(p) == 255 && face.pixel(origin.x() + x, origin.y() + y) == p) {
                ++matching;
            }
        }
    }
    EXPECT_GT(matching, 10);
}

// WCAG's contrast ratio of two colours, from their relative luminance.
double contrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels of `area` that stand out from the face's colour at `faceAt` by 3:1 or more, the
// least contrast a picture that must be seen needs against what is around it.
int standingOut(const QImage& image, const QRect& area, QPoint faceAt) {
    const QRgb face = image.pixel(faceAt);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += contrast(image.pixel(x, y), face) >= 3.0 ? 1 : 0;
        }
    }
    return count;
}

// A picture drawn in fixed black would fail here: against the 0x353535 button it reaches about
// 1.7:1, while the 0xeeeeee button text reaches about 10.6:1.
TEST_F(WindowLayout, OnADarkPaletteTheCrossAndTheArrowsStandOutFromTheirButtons) {
    // A dark scheme as desktops set one: light text on dark buttons.
    QPalette dark = backend->window()->palette();
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    // Set on the window because child widgets inherit their parent's palette, so the buttons turn
    // dark without being touched one by one.
    backend->window()->setPalette(dark);
    dialog.SetButtonIcon(1026, res::IDI_REMOVE);

    auto* remove = dynamic_cast<fw::qt::IconButton*>(backend->control(1026));
    ASSERT_NE(remove, nullptr);
    const QImage face = remove->grab().toImage();
    const QPoint origin = remove->iconOrigin();
    // The cross fills the picture's top-left 16 by 16 pixels; the face is the colour below it.
    const QRect cross = QRect(origin, QSize(16, 16)).intersected(face.rect().adjusted(2, 2, -2, -2));
    // The face colour is sampled near the bottom right corner, away from the cross. On a 30 by 24
    // button that is the point 26, 20.
    EXPECT_GE(standingOut(face, cross, {face.width() - 4, face.height() - 4}), 24);

    auto* arrows = dynamic_cast<fw::qt::UpDownControl*>(backend->control(1047));
    ASSERT_NE(arrows, nullptr);
    const QImage pair = arrows->grab().toImage();
    for (const QRect& half : {arrows->upArrowRect(), arrows->downArrowRect()}) {
        // Shrunk by 2 pixels to leave out the border. The corner of what remains serves as the
        // face colour, so the arrow must not reach into it.
        const QRect inner = half.adjusted(2, 2, -2, -2);
        EXPECT_GE(standingOut(pair, inner, inner.topLeft()), 4) << "arrow at y " << half.y();
    }
}

// Draws the application icon wherever it is told, and notes what the painting context said.
class PaintingDialog : public fw::CDialog {
  public:
    // The handler captures `this` and writes into the fields below, so the object must stay where
    // it was built for as long as the table may be used.
    PaintingDialog() : fw::CDialog(res::IDD_BUILDER) {
        setMessageTable({{fw::Message::Paint, 0, 0, [this](const fw::MessageEvent& e) -> intptr_t {
                              ++paints;
                              iconic = e.paint->isIconic();
                              client = QSize(e.paint->clientWidth(), e.paint->clientHeight());
                              icon = QSize(e.paint->iconWidth(), e.paint->iconHeight());
                              e.paint->eraseIconBackground();
                              e.paint->drawIcon(at.x(), at.y(), res::IDI_APP);
                              return 0;
                          }}});
    }
    QPoint at{8, 245};  // bottom left, where no control covers the window
    int paints = 0;
    // Starts as true so that finding it false after the first paint proves the handler stored the
    // value.
    bool iconic = true;
    QSize client;
    QSize icon;
};

TEST(Painting, ThePaintMessageDrawsTheIconWhereTheHandlerSays) {
    PaintingDialog dialog;
    ASSERT_TRUE(show(dialog));
    QDialog* window = fw::qt::windowOf(dialog);
    // Grabbing renders the window at once, which runs the paint handler, so the recorded fields
    // can be read straight afterwards.
    const QImage image = window->grab().toImage();
    EXPECT_GT(dialog.paints, 0);
    EXPECT_FALSE(dialog.iconic);
    EXPECT_EQ(dialog.client, window->size());
    EXPECT_EQ(dialog.icon, QSize(32, 32));

    const QImage icon = fw::iconFor(res::IDI_APP).pixmap(32, 32).toImage();
    // The upper screen of the console, in the middle of the icon, lands at the same place.
    EXPECT_EQ(image.pixel(dialog.at + QPoint(16, 8)), icon.pixel(16, 8));
    // Without this, an icon pixel of the window's own background colour would match even if
    // nothing had been drawn. The point 2, 2 is bare window outside the controls.
    EXPECT_NE(image.pixel(dialog.at + QPoint(16, 8)), image.pixel(2, 2));

    window->showMinimized();
    (void)window->grab();
    EXPECT_TRUE(dialog.iconic);
}

}  // namespace
}  // namespace tolvik::test
