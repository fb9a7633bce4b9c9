/*
 * Drives a list box inside a screen with simulated key and mouse input, then checks the current
 * row, the top row, the scroll bar and the callbacks heard. Make fills a list, hands it to the
 * screen and draws it; RunLoop then plays the input a test passes. The page is five rows high
 * throughout, so expected positions follow from the row count: twelve rows give a last top row of
 * 12 - 5 = 7.
 */
#include "app/ui/list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/res/brush.h"
#include "app/ui/main_loop_testing.h"
#include "app/ui/static_graphic.h"

namespace {

constexpr uint32_t kActive = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr Rect kRows{200, 100, 480, 200};  // five rows of 20
constexpr Rect kBar{482, 100, 500, 200};

struct Heard {
  std::vector<int32_t> selected, activated;
};
// The list's callbacks are plain function pointers with no room for a context, so they find their
// record here. Both use it unchecked: it must be set before a list can call them.
Heard* gHeard = nullptr;
void OnSelect(ListBox*, int32_t row) { gHeard->selected.push_back(row); }
void OnActivate(ListBox*, int32_t row) { gHeard->activated.push_back(row); }

class ListBoxes : public uitest::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    gHeard = &heard;
    gCurrentScreen = &screen;
  }
  void TearDown() override {
    gHeard = nullptr;
    MainLoopTest::TearDown();
  }
  ListBoxTemplate Template() {
    // Value-initialised, so the members not set below are zero: no background picture, no indent
    // and no cutting of rows to the list's width.
    ListBoxTemplate t{};
    t.listRect = Rect{200, 100, 490, 200};  // pulled in before the bar
    t.frameImage = 99;
    t.framePoint = Point{190, 90};
    t.initialRow = -1;
    t.rowHeight = 20;
    t.unavailableFont = 3;
    t.currentFont = 2;
    t.normalFont = 0;
    t.activateCallback = OnActivate;
    t.selectCallback = OnSelect;
    t.hasSelectionBar = 1;
    t.hasScrollBar = 1;
    t.scrollBarRect = kBar;
    return t;
  }
  // A list of n rows "row 0" ... in the screen, drawn; states 0 at the
  // rows given.
  ListBox* Make(int n, const std::vector<int>& unavailable = {}) {
    ListBoxTemplate t = Template();
    auto* list = new ListBox(kActive, 5, 0, &t, &screen);
    // The value 100 + i keeps a row's original number, so a test can still tell which row it was
    // after others are removed.
    for (int i = 0; i < n; ++i) EXPECT_EQ(list->AddItem(("row " + std::to_string(i)).c_str(), uint32_t(100 + i)), ERR_NONE);
    for (int r : unavailable) list->SetItemState(r, LIST_ROW_UNAVAILABLE);
    EXPECT_EQ(screen.AddControl(list), ERR_NONE);
    screen.Draw(0);
    return list;
  }
  // The list as the focus with its highlight, as a hover would leave it.
  void Focus(ListBox* list) {
    screen.SetFocus(list);
    // With no current row yet, this also makes the first available row from the top current,
    // without a select callback.
    list->SetHighlight(1);
  }
  // The middle of visible position k, which is row k only while topRow is 0; position 3 gives 100
  // + 60 + 10 = 170. Static, so that lambdas without a capture can call it.
  static int RowY(int k) { return kRows.top + 20 * k + 10; }
  Screen screen;
  Heard heard;
};

TEST_F(ListBoxes, TheTemplateSetsThePageAndTheScrollBarComesWithTheSixthRow) {
  ListBoxTemplate t = Template();
  ListBox list(kActive, 5, 0, &t, &screen);
  EXPECT_EQ(t.listRect.right, kBar.left - 1);  // the template is changed
  EXPECT_EQ(list.listRect, (Rect{200, 100, 481, 200}));
  EXPECT_EQ(list.pageRows, 5);
  EXPECT_EQ(list.kind, CONTROL_KIND_CAPTURE);
  ASSERT_NE(list.scrollBar, nullptr);
  ASSERT_NE(list.framePicture, nullptr);
  ASSERT_NE(list.selectionBar, nullptr);
  // Five rows of 20 fill the height of 100 exactly, and the bar stays hidden until the count
  // exceeds the page.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(list.AddItem("x", 0), ERR_NONE);
  EXPECT_FALSE(list.scrollBar->Visible());
  ASSERT_EQ(list.AddItem("x", 0), ERR_NONE);
  EXPECT_EQ(list.visibleRows, 5);
  EXPECT_TRUE(list.scrollBar->Visible());
  EXPECT_TRUE(list.scrollBar->Enabled());
  // The arrows carry their pictures' size at the bar's two ends.
  ScrollArrowButton* up = list.scrollBar->upArrow;
  ScrollArrowButton* down = list.scrollBar->downArrow;
  ASSERT_NE(up->arrowImage, nullptr);
  ASSERT_NE(down->arrowImage, nullptr);
  EXPECT_EQ(up->rect, (Rect{kBar.left, kBar.top, kBar.left + up->arrowImage->width, kBar.top + up->arrowImage->height}));
  EXPECT_EQ(down->rect.bottom, kBar.bottom);
  EXPECT_EQ(down->rect.top, kBar.bottom - down->arrowImage->height);
}

TEST_F(ListBoxes, PgDnShowsTheNextPageThenTheLastThenStaysPut) {
  ListBox* list = Make(12);
  Focus(list);
  // From 0 a page leads to 5; the next would be 10 but stops at 12 - 5 = 7, where a further press
  // moves nothing.
  for (int32_t want : {5, 7, 7}) {
    RunLoop([] { TapPageDown(); });
    EXPECT_EQ(list->topRow, want);
  }
  // Called directly for its result: on the last page the key still counts as handled.
  EXPECT_TRUE(list->KeyDown(KEY_PGDN));
  EXPECT_EQ(list->topRow, 7);
  EXPECT_EQ(list->current, 0);  // paging leaves the current row alone
  list->topRow = 8;             // past count - visible rows
  EXPECT_FALSE(list->KeyDown(KEY_PGDN));
}

TEST_F(ListBoxes, UpDownAndTheMouseSkipUnavailableRows) {
  struct Case {
    const char* name;
    int32_t from;  // the current row, reached from the row before it
    std::function<void()> input;
    int32_t to;
  };
  const std::vector<Case> cases = {
      {"Down steps over row 2", 1, [] { TapDown(); }, 3},
      {"Up steps over row 2", 3, [] { TapUp(); }, 1},
      {"Down on the last row changes nothing", 6, [] { TapDown(); }, 6},
      {"a press on row 2 changes nothing", 1, [] { Click(300, RowY(2)); }, 1},
      {"a press on row 4 makes it current", 1, [] { Click(300, RowY(4)); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListBox* list = Make(7, {2});
    // Row 6 lies off the first page, so that case starts on the last one, at 7 - 5 = 2. The mouse
    // cases keep topRow at 0, where positions and rows agree.
    list->topRow = c.from >= 5 ? 2 : 0;
    list->Select(c.from - 1, 0);
    list->Select(c.from, 0);
    Focus(list);
    // Drops anything recorded during the setup, so that only the input's own callbacks count.
    heard = Heard{};
    RunLoop(c.input);
    EXPECT_EQ(list->current, c.to);
    EXPECT_EQ(heard.selected.empty(), c.to == c.from);
    // RemoveControl hands the list back and the test deletes it, so the next case starts with a
    // new list alone in the screen.
    delete screen.RemoveControl(list);
  }
}

TEST_F(ListBoxes, WithNoCurrentRowDownPages) {
  ListBox* list = Make(12);
  screen.SetFocus(list);
  // SetHighlight on the list would pick row 0, and Down would then move the current row instead of
  // paging.
  list->SetFlags(CONTROL_HIGHLIGHTED, 1);  // lit without picking a row
  list->selectionBar->SetHighlight(1);
  RunLoop([] { TapDown(); });
  EXPECT_EQ(list->current, -1);
  EXPECT_EQ(list->topRow, 5);
}

TEST_F(ListBoxes, TheFirstHighlightPicksTheFirstAvailableRowFromTheTop) {
  ListBox* list = Make(12, {5, 6});
  list->topRow = 5;
  screen.Draw(0);
  // Position 1 is row 6, yet row 7 becomes current: the search starts at the top row, 5, and
  // passes the unavailable 5 and 6, whatever row the mouse is over.
  RunLoop([] { Move(300, RowY(1)); });  // the hover lights it
  EXPECT_TRUE(list->Highlighted());
  EXPECT_EQ(list->current, 7);
  EXPECT_EQ(heard.selected, std::vector<int32_t>{});  // the player did not move it
}

TEST_F(ListBoxes, RemovingRowsBelowAPageHidesTheScrollBar) {
  ListBox* list = Make(7);
  list->Select(3, 0);
  ASSERT_TRUE(list->scrollBar->Visible());
  list->RemoveItem(6, 0);
  EXPECT_TRUE(list->scrollBar->Visible());
  // Removing a row leaves none current, even when the removed row came after the current one.
  EXPECT_EQ(list->current, -1);
  // Five rows are left, which fit the page, so the bar is both hidden and disabled.
  list->RemoveItem(0, 0);
  EXPECT_EQ(list->Count(), 5);
  EXPECT_FALSE(list->scrollBar->Visible());
  EXPECT_FALSE(list->scrollBar->Enabled());
  list->RemoveItem(0, 0);
  EXPECT_EQ(list->visibleRows, 4);
  char text[kListTextBytes];
  list->GetItemText(0, text, sizeof text);
  EXPECT_STREQ(text, "row 2");
  EXPECT_EQ(list->GetItemData(0), 102u);
}

TEST_F(ListBoxes, FindTextIsExactAndNeverFindsTheEmptyText) {
  ListBox* list = Make(3);
  list->SetItemText(1, "Marven Bay", 7);
  const struct {
    const char* text;
    int32_t row;
  } cases[] = {{"", -1}, {"Marven Bay", 1}, {"marven bay", -1}, {"MARVEN BAY", -1}, {"row 2", 2}, {"row", -1}};
  // "row" is only the start of stored texts and must not match; the two other spellings of row 1
  // differ from it in case alone.
  for (const auto& c : cases) EXPECT_EQ(list->FindText(c.text), c.row) << c.text;
  EXPECT_EQ(list->FindText(nullptr), -1);
}

TEST_F(ListBoxes, ClearKeepsTheFirstVisibleRow) {
  ListBox* list = Make(12);
  list->ScrollTo(9, 0);
  // Row 9 becomes the last one shown, as 9 - 5 + 1 = 5.
  ASSERT_EQ(list->topRow, 5);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->topRow, 5);
  EXPECT_EQ(list->current, -1);
  EXPECT_EQ(list->visibleRows, 0);
  EXPECT_FALSE(list->scrollBar->Visible());
  ASSERT_EQ(list->AddItem("again", 0), ERR_NONE);
  EXPECT_EQ(list->visibleRows, 1);
}

TEST_F(ListBoxes, ADoubleClickActivatesARowAndASingleClickOnlySelectsIt) {
  ListBox* list = Make(5);
  RunLoop([] { Click(300, RowY(3)); });
  EXPECT_EQ(list->current, 3);
  EXPECT_EQ(heard.selected, std::vector<int32_t>{3});
  EXPECT_TRUE(heard.activated.empty());
  heard = Heard{};
  RunLoop([] { DoubleClick(300, RowY(1)); });
  EXPECT_EQ(list->current, 1);
  // Both presses report the row, though the second finds it already current; activation is
  // reported once.
  EXPECT_EQ(heard.selected, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(heard.activated, std::vector<int32_t>{1});
}

TEST_F(ListBoxes, TheScrollArrowsPageTheList) {
  ListBox* list = Make(12);
  ScrollArrowButton* down = list->scrollBar->downArrow;
  ScrollArrowButton* up = list->scrollBar->upArrow;
  EXPECT_TRUE(down->IsActive());
  EXPECT_FALSE(up->IsActive());  // nothing above to scroll to
  // The middle of the arrow, used for both clicks: the first pages from 0 to 5, the second to 7,
  // the last top row.
  const Point at{(down->rect.left + down->rect.right) / 2, (down->rect.top + down->rect.bottom) / 2};
  RunLoop([at] { Click(at.x, at.y); });
  EXPECT_EQ(list->topRow, 5);
  EXPECT_TRUE(up->IsActive());
  RunLoop([at] { Click(at.x, at.y); });
  EXPECT_EQ(list->topRow, 7);
  EXPECT_FALSE(down->IsActive());  // the last page
}

TEST_F(ListBoxes, RowsAreDrawnInTheirStatesFontsAndCutAt255Characters) {
  ListBox* list = Make(3, {2});
  const std::string longText(300, 'W');
  ASSERT_EQ(list->AddItem(longText.c_str(), 0), ERR_NONE);
  // Larger than a stored text, so the cut to 255 must come from the list and not from this
  // buffer's size.
  char text[kListTextBytes + 10];
  list->GetItemText(3, text, sizeof text);
  EXPECT_EQ(std::string(text), std::string(255, 'W'));
  list->Select(1, 0);
  screen.Draw(0);
  // Normal white, current pale yellow, unavailable grey through the
  // pattern: three different inks.
  auto brightest = [&](int k) {
    // The highest 16-bit pixel value in the first 80 columns of position k, compared as a plain
    // number. Letters cover only part of a row, so the maximum picks out their ink from a darker
    // ground.
    uint16_t best = 0;
    for (int y = kRows.top + 20 * k; y < kRows.top + 20 * (k + 1); ++y)
      for (int x = kRows.left; x < kRows.left + 80; ++x) best = std::max(best, Pixel(Drawn(), x, y));
    return best;
  };
  EXPECT_EQ(brightest(0), 0xFFFF);
  EXPECT_NE(brightest(1), 0);
  EXPECT_NE(brightest(1), 0xFFFF);
  EXPECT_NE(brightest(2), 0);
  EXPECT_NE(brightest(2), brightest(1));
  EXPECT_LT(brightest(2), brightest(0));
}

// Every picture the list box, the scroll bar and the notice name comes
// from the data set's image table.
TEST_F(ListBoxes, TheWidgetsPicturesLoadFromTheDataSetsTable) {
  // 77 to 82 are the scroll arrows' pictures and 99 is the frame in Template. Sizes must be
  // positive because, for one, the arrows take their rectangles from them.
  for (int16_t index : {75, 54, 87, 88, 89, 40, 37, 13, 77, 78, 79, 80, 81, 82, 99, 100}) {
    Brush* b = ResolveImage(index);
    ASSERT_NE(b, nullptr) << index;
    EXPECT_GT(b->width, 0) << index;
    EXPECT_GT(b->height, 0) << index;
  }
}

}  // namespace
