/*
 * Drives list controls by direct calls and by faked input, then checks rows, scroll position,
 * selection and drawn pixels. Most tests build lists through a fixture that supplies a font, a
 * home for the row texts and a counter of fired actions. Input is a pointer position, the global
 * button state and a tick counter that the tests set themselves, and Idle is called by hand
 * wherever time or a held button matters. Expected values rest on 20-pixel rows and letters 6
 * pixels wide. The picture test runs without the fixture because it restarts the memory system,
 * and a table drives the key handling.
 */
#include "app/ui/scroll_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/control_group.h"
#include "app/ui/screen.h"
#include "app/ui/ui_testing.h"
#include "app/util/file_spec.h"
#include "tests/support/temp_dir.h"

namespace {

// Global because the callback is a plain function that receives just the control; SetUp puts it
// back to 0 so that counts don't carry over between tests.
int gFired = 0;
void CountFire(GenericControl*) { ++gFired; }

class ScrollLists : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gFired = 0;
    font_ = MakeFfnFont(6, 18);  // 20-pixel rows with the shadow
  }
  // Undoes SetUp in reverse. The lists themselves go later, with the fixture object, because
  // lists_ is a member.
  void TearDown() override {
    FreeFfnFont(&font_);
    UiTest::TearDown();
  }
  // Builds a list with no owning screen, so a test talks to it directly. The fixture keeps
  // ownership through lists_; a test must not delete the pointer it gets.
  ScrollList* Make(int visible, uint32_t options = 0, uint32_t style = 0) {
    auto* l = new ScrollList(20, 10, visible, font_, nullptr, options, 0, 1, 0, CONTROL_ENABLED | CONTROL_VISIBLE,
                             style);
    l->fireCallback = CountFire;
    lists_.emplace_back(l);
    return l;
  }
  // Appends rows "item0", "item1" and so on, whose value equals their number. The numbering
  // restarts at 0 on each call.
  void AddRows(ScrollList* l, int n) {
    // A list without its own copies keeps the pointer it is given, and short strings hold their
    // characters inside the string object. If the vector grew and moved its strings, earlier rows
    // would point at dead memory, so a test must stay within 1000 rows over all its lists.
    texts_.reserve(1000);
    for (int i = 0; i < n; ++i) {
      texts_.push_back("item" + std::to_string(i));
      l->AddItem(texts_.back().c_str(), i, nullptr);
    }
  }
  // Follows the next links alone, so the children of a parent are not in the result.
  static std::vector<std::string> Texts(const ScrollListItem* chain) {
    std::vector<std::string> out;
    for (; chain; chain = chain->next) out.push_back(chain->text);
    return out;
  }
  FfnFont font_ = nullptr;
  std::vector<std::unique_ptr<ScrollList>> lists_;
  // Storage behind the row texts that AddRows hands out.
  std::vector<std::string> texts_;
};

TEST_F(ScrollLists, SortedListsKeepByteOrderAndInsertionOrderOfEqualTexts) {
  ScrollList* l = Make(5, LIST_SORTED);
  // The values are the insertion indexes, which tells the two "a" rows apart: they went in as 1
  // and 3 and must come out in that order. "B" comes first because its byte is lower than that of
  // any small letter.
  const char* in[] = {"b", "a", "B", "a"};
  for (int i = 0; i < 4; ++i) l->AddItem(in[i], i, nullptr);
  EXPECT_EQ(Texts(l->head), (std::vector<std::string>{"B", "a", "a", "b"}));
  EXPECT_EQ(l->head->next->value, 1);
  EXPECT_EQ(l->head->next->next->value, 3);
  EXPECT_EQ(l->itemCount, 4);
  EXPECT_EQ(l->FindByRow(3)->text, std::string("b"));
  EXPECT_EQ(l->FindByText("B")->value, 2);
  // Two rows match "A" without regard to case; the first in list order, value 1, is the one
  // returned.
  EXPECT_EQ(l->FindByTextNoCase("A")->value, 1);
  EXPECT_EQ(l->FindByData(0)->text, std::string("b"));
  EXPECT_EQ(l->FindByText("c"), nullptr);
  // Unsorted: appended, or put first.
  ScrollList* u = Make(5);
  u->AddItem("x", 0, nullptr);
  u->AddItem("a", 1, nullptr);
  u->AddItemFirst("m", 2);
  EXPECT_EQ(Texts(u->head), (std::vector<std::string>{"m", "x", "a"}));
  EXPECT_EQ(u->FindByRow(0)->value, 2);
}

TEST_F(ScrollLists, LayoutFromRowsAndTexts) {
  ScrollList* l = Make(5);
  EXPECT_EQ(l->list.bottom, l->list.top) << "empty";
  AddRows(l, 3);
  EXPECT_EQ(l->totalRows, 3);
  EXPECT_EQ(l->list.bottom - l->list.top, 60);
  // "item0" is 5 letters of 6 pixels, so 30, plus 5 for the margin. No track picture adds its
  // width here, as one does in the picture test further down.
  EXPECT_EQ(l->list.right - l->list.left, 5 * 6 + 5) << "widest text and the track's margin";
  EXPECT_EQ(l->rect, (Rect{l->list.left - 6, l->list.top - 6, l->list.right + 6, l->list.bottom + 6}));
  ScrollList* fixed = Make(5, LIST_FIXED_ROWS | LIST_ANCHOR_BOTTOM | LIST_NO_SCROLL_BAR);
  // Set before the rows go in, because adding them lays the list out from this edge: 5 fixed rows
  // of 20 pixels put the top at 200 - 100 = 100, although only 2 rows have items.
  fixed->list.bottom = 200;
  AddRows(fixed, 2);
  EXPECT_EQ(fixed->totalRows, 5);
  EXPECT_EQ(fixed->list.top, 100) << "grows upward from its bottom";
  EXPECT_EQ(fixed->list.right - fixed->list.left, 5 * 6);
  fixed->SetWidth(70);
  EXPECT_EQ(fixed->list.right - fixed->list.left, 70);
}

TEST_F(ScrollLists, SelectingScrollsTheRowIntoView) {
  ScrollList* l = Make(5);
  AddRows(l, 20);
  // Scrolling moves no further than it must. Row 12 lies below the 5 shown, so it becomes the last
  // line: 12 - 5 + 1 = 8. Row 3 lies above and becomes the first line. Row 5 is already among rows
  // 3 to 7 and moves nothing. Row 19 gives 19 - 4 = 15, the furthest the list can scroll.
  ScrollListItem::Select(l->FindByRow(12));
  EXPECT_EQ(l->scrollTop, 8);
  EXPECT_EQ(l->GetSelectedRow(), 12);
  EXPECT_EQ(l->GetSelectedText(), std::string("item12"));
  ScrollListItem::Select(l->FindByRow(3));
  EXPECT_EQ(l->scrollTop, 3);
  ScrollListItem::Select(l->FindByRow(5));
  EXPECT_EQ(l->scrollTop, 3);
  ScrollListItem::Select(l->FindByRow(19));
  EXPECT_EQ(l->scrollTop, 15);
}

TEST_F(ScrollLists, ThumbHeight) {
  struct Case {
    int rows;
    // The track is 100 pixels less 5 at either end, so 90. With 5 of 20 rows showing, the thumb
    // gets 90 * 5 / 20 = 22 after rounding down. With 5 of 100 it would get 4, and the lower limit
    // of 21 applies.
    int height;
  } cases[] = {{20, 22}, {100, 21}, {3, 90}};
  for (const Case& c : cases) {
    ScrollList* l = Make(5);
    AddRows(l, c.rows);
    ASSERT_EQ(l->list.bottom - l->list.top, c.rows < 5 ? c.rows * 20 : 100);
    l->ComputeScrollBar(0);
    // A list shorter than its 5 lines shrinks to its rows, so its track shrinks too: 3 rows are 60
    // pixels, and the thumb fills the 50 left between the margins.
    const int32_t expect = c.rows < 5 ? std::max(c.rows * 20 - 10, 21) : c.height;
    EXPECT_EQ(l->bar.bottom - l->bar.top, expect) << c.rows;
    EXPECT_GE(l->bar.top, l->list.top + 5);
    EXPECT_LE(l->bar.bottom, l->list.bottom - 5);
    // At the far end the thumb sits 5 pixels above the bottom.
    l->scrollTop = std::max(0, l->totalRows - 5);
    // The bar is not kept up to date by writing scrollTop directly; it has to be computed again
    // before its edges are read.
    l->ComputeScrollBar(0);
    if (c.rows > 5) {
      EXPECT_EQ(l->bar.bottom, l->list.bottom - 5) << c.rows;
    }
  }
}

TEST_F(ScrollLists, HoldingTheTrackPagesEveryQuarterSecondUntilTheThumbReachesThePointer) {
  ScrollList* l = Make(5);
  AddRows(l, 20);
  // Drawing comes first because the press is aimed with the bar's coordinates, which are worked
  // out from the layout.
  l->Draw(0);
  // The thumb is 22 pixels high and starts near the top, so 60 pixels down is track below it, and
  // the press starts paging instead of a drag.
  const int32_t x = l->bar.left, y = l->list.top + 60;
  MovePointer(x, y);
  ASSERT_TRUE(l->MouseDown(x, y, MOUSE_PRESS));
  EXPECT_TRUE(l->options & LIST_PAGING);
  gMouseButtonDown = 1;
  std::vector<std::pair<uint32_t, int32_t>> pages;
  const uint32_t start = gTickNow;
  // Forty passes of 50 ticks make 2000, time enough for 8 pages at 250 apart. Four pages would
  // already reach the last position, so stopping after two shows that the pointer ended the
  // paging, not the clock or the end of the list.
  for (int i = 0; i < 40; ++i) {
    const int32_t before = l->scrollTop;
    l->Idle();
    if (l->scrollTop != before) pages.push_back({gTickNow - start, l->scrollTop});
    gTickNow += 50;
  }
  ASSERT_EQ(pages.size(), 2u);
  // A page is 4 rows, one fewer than the 5 shown, so one row stays in sight across the step. At
  // row 8 of a possible 15 the thumb covers roughly pixels 41 to 63 of the list, which includes
  // the pointer at 60.
  EXPECT_EQ(pages[0].second, 4);
  EXPECT_EQ(pages[1].second, 8);
  EXPECT_EQ(pages[1].first - pages[0].first, 250u);
  // The release reaches the list through the button state that Idle reads; no MouseUp is sent
  // here.
  gMouseButtonDown = 0;
  l->Idle();
  EXPECT_FALSE(l->options & LIST_PAGING);
}

TEST_F(ScrollLists, DraggingTheThumbScrollsInProportion) {
  ScrollList* l = Make(5);
  AddRows(l, 20);
  l->Draw(0);
  // Three pixels into the thumb. The list remembers this grip, so the pointer positions below
  // include the same 3 pixels to place the thumb's top.
  const int32_t x = l->bar.left, y = l->bar.top + 3;
  ASSERT_TRUE(l->MouseDown(x, y, MOUSE_PRESS));
  EXPECT_TRUE(l->options & LIST_DRAGGING_THUMB);
  gMouseButtonDown = 1;
  MovePointer(x, l->list.bottom + 50);  // past the end
  l->Idle();
  EXPECT_EQ(l->scrollTop, 15);
  // The thumb's top is asked to be at 39 of 78 pixels, half of the 15 scroll positions: 7.5, which
  // comes out as 8.
  MovePointer(x, l->list.top + 3 + 39);  // half of the 78 pixels of travel
  l->Idle();
  EXPECT_EQ(l->scrollTop, 8);
  gMouseButtonDown = 0;
}

TEST_F(ScrollLists, RemovingRowsMovesTheSelection) {
  ScrollList* l = Make(5);
  AddRows(l, 6);
  // Row 3 is disabled so that both searches for a new selection, forward from row 2 and later back
  // from item4, have to step over it.
  ScrollListItem::SetEnabled(l->FindByRow(3), 0);
  ScrollListItem::Select(l->FindByRow(2));
  l->RemoveItem(l->FindByRow(2));
  EXPECT_EQ(l->GetSelectedText(), std::string("item4")) << "the next, passing the disabled one";
  ScrollListItem::Select(l->FindByText("item5"));
  l->RemoveItem(l->selected);
  EXPECT_EQ(l->GetSelectedText(), std::string("item4")) << "the last went: its previous sibling";
  l->RemoveItem(l->FindByText("item4"));
  EXPECT_EQ(l->GetSelectedText(), std::string("item1")) << "back past the disabled one";
  EXPECT_EQ(l->itemCount, 3);
  EXPECT_EQ(l->totalRows, 3);
  // A child selected inside a parent that goes.
  ScrollListItem* p = l->FindByText("item0");
  // The selection sits below the removed item, not on it. Removing the parent takes the child with
  // it, and the selection must go to the parent's next sibling, item1, and not stay on a freed
  // child.
  ScrollListItem* c = l->AddChildItem(p, "child", 9);
  ScrollListItem::ToggleExpand(p);
  ScrollListItem::Select(c);
  l->RemoveItem(p);
  EXPECT_EQ(l->GetSelectedText(), std::string("item1"));
  // Leaves item1 as the sole row, so the next removal empties the list and must clear head,
  // selection and scroll position together.
  l->RemoveItem(l->FindByText("item3"));
  l->scrollTop = 0;
  l->RemoveItem(l->FindByText("item1"));
  EXPECT_EQ(l->head, nullptr);
  EXPECT_EQ(l->selected, nullptr);
  EXPECT_EQ(l->scrollTop, 0);
  EXPECT_EQ(l->itemCount, 0);
}

TEST_F(ScrollLists, RowsThatGoTakeTheScrollPositionWithThem) {
  // Scrolled to the end of 10 rows, 5 showing; when rows go, the last rows
  // still end on the last line and no line is left blank.
  struct Case {
    const char* what;
    int closeParentAt;    // -1: none; else the row of a parent of 4 children, open, then closed
    int removeFromRow;    // the first row removed
    int removeRows;
    // The rows left less the 5 shown, and not below 0: 10 rows less 1 leave 9, so 4; less 7 leave
    // 3, so 0. Closing a parent of 4 takes 14 rows back to 10, so 5.
    int expectedTop;
  };
  const Case cases[] = {
      {"the last row removed", -1, 9, 1, 4},
      {"the last three removed", -1, 7, 3, 2},
      {"rows at the top removed", -1, 0, 3, 2},
      {"all but three removed", -1, 0, 7, 0},
      {"a parent closed at the end", 9, 0, 0, 5},
      {"a parent closed above", 2, 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScrollList* l = Make(5);
    AddRows(l, 10);
    ScrollListItem* parent = nullptr;
    if (c.closeParentAt >= 0) {
      parent = l->FindByRow(c.closeParentAt);
      for (int i = 0; i < 4; ++i) l->AddChildItem(parent, "kid", 100 + i);
      ScrollListItem::ToggleExpand(parent);
    }
    // Asks for a position past the end and relies on ScrollTo to limit it to totalRows - 5.
    l->ScrollTo(l->totalRows);
    ASSERT_EQ(l->scrollTop, l->totalRows - 5);
    // The same row number is used again each time because the rows below move up: removing row 7
    // three times takes the old rows 7, 8 and 9.
    for (int i = 0; i < c.removeRows; ++i) l->RemoveItem(l->FindByRow(c.removeFromRow));
    if (parent) ScrollListItem::ToggleExpand(parent);
    EXPECT_EQ(l->scrollTop, c.expectedTop);
    // For 9 rows at position 4 this looks up row 4 + 5 - 1 = 8, the last one. A position left too
    // large would ask for a row that doesn't exist.
    EXPECT_NE(l->FindByRow(l->scrollTop + std::min(l->visibleRows, l->totalRows) - 1), nullptr)
        << "the last line shows a row";
  }
  // A row put first keeps the list where it was.
  ScrollList* l = Make(5);
  AddRows(l, 10);
  l->ScrollTo(3);
  l->AddItemFirst("first", 99);
  // The position is a row number, not an item: the first line showed item3 before and shows item2
  // now.
  EXPECT_EQ(l->scrollTop, 3);
  EXPECT_EQ(l->FindByRow(0)->value, 99);
}

TEST_F(ScrollLists, DisabledRowsAreSkippedByTheKeysAndLoseTheSelection) {
  ScrollList* l = Make(5);
  AddRows(l, 6);
  // An unlit list refuses keys, so the list is lit before KeyDown is tried.
  l->SetHighlight(1);
  ScrollListItem::Select(l->FindByRow(1));
  // A disabled row can't stay selected, so disabling the selected one leaves the list with no
  // selection, the state the first key press below starts from.
  ScrollListItem::SetEnabled(l->FindByRow(1), 0);
  EXPECT_EQ(l->selected, nullptr);
  ScrollListItem::SetEnabled(l->FindByRow(2), 0);
  EXPECT_TRUE(l->KeyDown(KEY_DOWN));
  EXPECT_EQ(l->GetSelectedRow(), 0) << "no selection: the top row";
  EXPECT_TRUE(l->KeyDown(KEY_DOWN));
  EXPECT_EQ(l->GetSelectedRow(), 3);
  EXPECT_TRUE(l->KeyDown(KEY_UP));
  EXPECT_EQ(l->GetSelectedRow(), 0);
  EXPECT_TRUE(l->KeyDown(KEY_UP)) << "taken even with nowhere to go";
  EXPECT_EQ(l->GetSelectedRow(), 0);
  EXPECT_FALSE(l->KeyDown('a'));
}

TEST_F(ScrollLists, OpeningAParentShowsItsChildrenButKeepsItInView) {
  ScrollList* l = Make(5);
  AddRows(l, 10);
  ScrollListItem* p = l->FindByRow(4);
  for (int i = 0; i < 6; ++i) l->AddChildItem(p, "kid", 100 + i);
  EXPECT_TRUE(l->options & LIST_HAS_CHILDREN);
  EXPECT_EQ(l->totalRows, 10) << "closed";
  // Looking up by value also reaches into a closed parent; the -1 says the item has no line on
  // screen.
  EXPECT_EQ(l->FindByData(100)->row, -1);
  ScrollListItem::ToggleExpand(p);
  EXPECT_EQ(l->totalRows, 16);
  // The last of the 6 children is on row 10, and showing it would need position 6. That would push
  // the parent on row 4 out of sight, so scrolling stops at 4.
  EXPECT_EQ(l->scrollTop, 4) << "the parent stays on the first row";
  EXPECT_EQ(l->FindByData(100)->row, 5);
  EXPECT_EQ(l->FindByRow(11)->text, std::string("item5"));
  ScrollListItem::ToggleExpand(p);
  EXPECT_EQ(l->totalRows, 10);
  // Two children: scrolled just enough for both to show.
  ScrollListItem* q = l->FindByRow(6);
  l->AddChildItem(q, "a", 200);
  l->AddChildItem(q, "b", 201);
  l->scrollTop = 3;
  ScrollListItem::ToggleExpand(q);
  // The children take rows 7 and 8. From position 3 the last line is row 7, so one more step shows
  // both, and the parent on row 6 is still in view.
  EXPECT_EQ(l->scrollTop, 4);
  EXPECT_EQ(l->FindByData(201)->row - l->scrollTop, 4);
}

// Fixed rows give an empty list a height, but its width comes from its texts unless SetWidth sets
// one. The first list therefore leaves the background untouched, and the second draws its panel.
TEST_F(ScrollLists, EmptyListsDrawOnlyWithFixedRowsAndWidth) {
  UiTest::Fill(Drawn(), 0x1234);
  ScrollList* a = Make(3, LIST_FIXED_ROWS);
  a->Draw(0);
  EXPECT_EQ(Pixel(Drawn(), a->list.left + 2, a->list.top + 2), 0x1234);
  ScrollList* b = Make(3, LIST_FIXED_ROWS);
  b->SetWidth(40);
  b->Draw(0);
  EXPECT_NE(Pixel(Drawn(), b->list.left + 2, b->list.top + 2), 0x1234);
}

// The rows start at the list's left whatever alignment another control
// left selected.
TEST_F(ScrollLists, RowsDrawFromTheLeftAfterARightAlignedText) {
  ScrollList* l = Make(3, LIST_FIXED_ROWS);
  AddRows(l, 2);
  Fill(Drawn(), 0);
  SetFfnFont(font_, &Drawn(), kAlignLeft, 0xFFFF, 0, 0, 0);
  l->Draw(0);
  // The reference picture, drawn after a left-aligned font was selected. Clearing to the same
  // colour before both draws leaves the alignment as the one difference.
  const std::vector<uint16_t> left = WindowPixels(Drawn().window);
  Fill(Drawn(), 0);
  SetFfnFont(font_, &Drawn(), kAlignRight, 0xFFFF, 0, 0, 0);
  SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  l->Draw(0);
  EXPECT_EQ(WindowPixels(Drawn().window), left);
  // The selected font and alignment are shared state outside the list, so left is put back for
  // whatever draws next.
  SetFfnFont(nullptr, nullptr, kAlignLeft, 0, 0, 0, 0);
}

// A row wider than the list loses letters from its end, "..." in their
// place: nothing of it reaches the scroll bar or beyond the list, and the
// item keeps its whole text.
TEST_F(ScrollLists, ARowWiderThanTheListEndsInDotsWithinIt) {
  // Thirty letters of 6 pixels are 180, three times the 60-pixel list, so the row has to be cut
  // both with and without a scroll bar.
  const std::string wide(30, 'W');
  for (const uint32_t options : {LIST_FIXED_ROWS | LIST_NO_SCROLL_BAR, uint32_t(LIST_FIXED_ROWS)}) {
    SCOPED_TRACE(options);
    // What the bar and the list's surroundings look like under a short row.
    ScrollList* shortRow = Make(3, options);
    shortRow->SetWidth(60);
    shortRow->AddItem("W", 0, nullptr);
    UiTest::Fill(Drawn(), 0x1234);
    shortRow->Draw(0);
    const std::vector<uint16_t> expected = WindowPixels(Drawn().window);

    ScrollList* l = Make(3, options);
    l->SetWidth(60);
    l->AddItem(wide.c_str(), 0, nullptr);
    UiTest::Fill(Drawn(), 0x1234);
    l->Draw(0);
    const std::vector<uint16_t> got = WindowPixels(Drawn().window);
    // The captured pixels are one flat array, so a point is found at y * pitch + x. The limit on x
    // below keeps the comparison from running on into the next line.
    const int32_t pitch = uitest::kW;
    const int32_t right = l->ItemRight();
    ASSERT_LT(right, l->list.right + 1);
    for (int32_t y = l->list.top; y < l->list.top + l->rowHeight; ++y)
      for (int32_t x = right; x < right + 200 && x < pitch; ++x)
        ASSERT_EQ(got[y * pitch + x], expected[y * pitch + x]) << x << "," << y;
    // The row still shows its start.
    bool lettered = false;
    // The short row has a single letter 6 pixels wide. Looking from 6 pixels in finds the letters
    // that just the wide row has, which shows that it was shortened and not left out.
    for (int32_t y = l->list.top; y < l->list.top + l->rowHeight; ++y)
      for (int32_t x = l->list.left + 6; x < l->list.left + 20; ++x) lettered |= got[y * pitch + x] != expected[y * pitch + x];
    EXPECT_TRUE(lettered);
    EXPECT_EQ(std::string(l->head->text), wide);
  }
}

TEST_F(ScrollLists, ClickingARowSelectsItAndFiresAfterTheSound) {
  ScrollList* l = Make(5);
  AddRows(l, 8);
  l->Draw(0);
  // Two rows of 20 and 5 more pixels: 45 down, inside row 2.
  const int32_t x = l->list.left + 3, y = l->list.top + 2 * 20 + 5;
  MovePointer(x, y);
  l->SetHighlight(1);
  ASSERT_TRUE(l->MouseDown(x, y, MOUSE_PRESS));
  gMouseButtonDown = 1;
  // With the button held, this pass lets the list follow the pointer and select the row before the
  // release.
  l->Idle();
  EXPECT_EQ(l->GetSelectedRow(), 2);
  gMouseButtonDown = 0;
  EXPECT_TRUE(l->MouseUp(x, y, 0));
  l->Idle();
  // The action is queued, not called straight from the mouse handler: the count is checked after
  // the one pending event has been delivered.
  EXPECT_EQ(DispatchPending(), 1);
  EXPECT_EQ(gFired, 1);
  // Hovering marks the row under the pointer.
  MovePointer(x, l->list.top + 4 * 20 + 1);
  l->Idle();
  ASSERT_NE(l->hover, nullptr);
  EXPECT_EQ(l->hover->row, 4);
}

// A quick click: the press and the release come with no idle pass between
// them. The row under the click is chosen, not the one selected before.
TEST_F(ScrollLists, AClickWithNoPassBetweenPressAndReleaseChoosesTheRowUnderIt) {
  ScrollList* l = Make(5);
  AddRows(l, 8);
  l->Draw(0);
  // A different row is selected first, so a list that merely fired for its old selection would
  // fail.
  ScrollListItem::Select(l->FindByRow(0));
  const int32_t x = l->list.left + 3, y = l->list.top + 1 * 20 + 5;
  MovePointer(x, y);
  l->SetHighlight(1);
  ASSERT_TRUE(l->MouseDown(x, y, MOUSE_PRESS));
  // The button state was never set and no Idle ran, so the press and release handlers have to find
  // the row themselves. The selection is checked before the next pass.
  EXPECT_TRUE(l->MouseUp(x, y, 0));
  EXPECT_EQ(l->GetSelectedRow(), 1);
  l->Idle();
  EXPECT_EQ(DispatchPending(), 1);
  EXPECT_EQ(gFired, 1);
}

TEST_F(ScrollLists, OwnCopiesOfTextsWhenTheStyleAsks) {
  // The request for copies goes in the control style, the last argument, not among the list
  // options.
  ScrollList* l = Make(5, 0, STYLE_OWN_COPIES);
  std::string t = "changing";
  ScrollListItem* i = l->AddItem(t.c_str(), 0, nullptr);
  // The new text has the same length, so it overwrites the characters in place. A list that had
  // kept the pointer would now show the X's.
  t = "XXXXXXXX";
  EXPECT_EQ(std::string(i->text), "changing");
  ScrollList* shared = Make(5);
  ScrollListItem* j = shared->AddItem(t.c_str(), 0, nullptr);
  EXPECT_EQ(j->text, t.c_str());
  // Counts the two lists made here, and so also shows that lists from earlier tests have left the
  // count.
  EXPECT_EQ(LiveScrollLists(), 2);
}

// The lists share their scroll-bar pictures. A restart of the memory system
// empties the handle table under them, so a list left over from before it
// (as a test or a restart may leave one) must not make the next list draw
// with handles that now name other blocks, nor free the new pictures when
// it goes. (Without the fixture: its screen lives in the memory system.)
TEST(ScrollListPictures, AMemorySystemRestartLoadsThemAgain) {
  const fmtest::TempDir dir("fm-lists");
  const FileSpec savedMenus = gMenusDir;
  setenv("FAIRMOOR_HOME", dir.path().c_str(), 1);
  std::filesystem::create_directories(dir / "MENUS");
  // Writes a track picture of the given width. The stream is a temporary that closes at the end of
  // the statement, so the file is complete before a list reads it. The widths 7 and 9 tell which
  // loading a list was measured with.
  auto track = [&](int width) {
    const std::vector<uint8_t> bank = uitest::PictureBank(width, 10, 0x1234);
    std::ofstream(dir / "MENUS/track-m.fsh", std::ios::binary)
        .write(reinterpret_cast<const char*>(bank.data()), long(bank.size()));
  };
  gMenusDir = FileSpec{};
  ASSERT_EQ(FileSpec::SetProgramFolder(&gMenusDir), ERR_NONE);
  FileSpec::AppendPath(&gMenusDir, "MENUS");
  auto make = [](FfnFont font) {
    auto* l = new ScrollList(20, 10, 5, font, nullptr, 0, 0, 1, 0, CONTROL_ENABLED | CONTROL_VISIBLE, 0);
    l->AddItem("item0", 0, nullptr);
    return l;
  };
  const int32_t text = 5 * 6;  // "item0" in a font 6 pixels wide

  // Clears away a memory system that is still up, so that the test begins with a fresh one.
  if (arenabase()) restorememman();
  InitMemorySystem();
  FfnFont font = MakeFfnFont(6, 18);
  track(7);
  ScrollList* before = make(font);
  EXPECT_EQ(before->list.right - before->list.left, text + 7 + 5) << "the track's width and its margin";

  // The first list is left alive across the restart on purpose; its picture handles belong to the
  // table that goes here.
  restorememman();
  InitMemorySystem();
  track(9);
  ScrollList* after = make(font);
  EXPECT_EQ(after->list.right - after->list.left, text + 9 + 5) << "the pictures were read again";
  EXPECT_EQ(LiveScrollLists(), 1) << "the list of the old memory system shares nothing";
  delete before;
  // Deleting the old list must not lower the count of the new memory system. If it did, the count
  // would reach 0 while a list still uses the pictures.
  EXPECT_EQ(LiveScrollLists(), 1);
  // Measures the pictures again: 30 + 9 + 5 = 44 comes out only if the new track picture is still
  // loaded.
  after->Layout();
  EXPECT_EQ(after->list.right - after->list.left, text + 9 + 5) << "the old list's end kept the new pictures";
  delete after;
  EXPECT_EQ(LiveScrollLists(), 0);

  FreeFfnFont(&font);
  restorememman();
  gMenusDir = savedMenus;
  unsetenv("FAIRMOOR_HOME");
}

}  // namespace

namespace {

// A list of 5 rows shown, lit, with rows disabled, a row selected (or none)
// and a first row shown; the key's resulting selection and first row.
struct KeyCase {
  // Also becomes the name of the test, so it must be unique in the table and made of letters,
  // digits or underscores, without spaces.
  const char* what;
  int rows;
  uint32_t options;
  std::vector<int> disabled;
  int selected;  // -1: none
  int top;
  int16_t key;
  int wantSelected;
  int wantTop;
};

// Takes the fixture's helpers and adds the table row as a parameter.
class ScrollListKeys : public ScrollLists, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ScrollListKeys, MoveTheSelectionAndScrollItIntoView) {
  const KeyCase& c = GetParam();
  ScrollList* l = Make(5, c.options);
  AddRows(l, c.rows);
  l->SetHighlight(1);
  for (int r : c.disabled) ScrollListItem::SetEnabled(l->FindByRow(r), 0);
  // Written directly instead of through Select, which would scroll. That allows a start with the
  // selection out of view, such as row 19 selected at position 0.
  if (c.selected >= 0) l->selected = l->FindByRow(c.selected);
  l->scrollTop = c.top;
  EXPECT_TRUE(l->KeyDown(c.key)) << "taken also where there is nowhere to go";
  EXPECT_EQ(l->GetSelectedRow(), c.wantSelected);
  EXPECT_EQ(l->scrollTop, c.wantTop);
  EXPECT_EQ(gFired, 0) << "the keys choose; Enter or a click fires";
}

// The target is capped to the real rows, then disabled rows are passed in the key's direction, and
// if none is left there the search turns back. Page Down from 14 aims at 19; with 17 to 19
// disabled it settles on 16, and the position becomes 16 - 4 = 12. Page Up from 3 with 0 to 2
// disabled comes back to 3. Blank lines of a fixed-row list don't count, so End on 3 items gives
// row 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollListKeys,
    ::testing::Values(
        KeyCase{"PageDownByTheRowsShown", 20, 0, {}, 0, 0, KEY_PGDN, 5, 1},
        KeyCase{"PageDownAgain", 20, 0, {}, 5, 1, KEY_PGDN, 10, 6},
        KeyCase{"PageDownStopsAtTheLastRow", 20, 0, {}, 17, 13, KEY_PGDN, 19, 15},
        KeyCase{"PageDownOnTheLastRow", 20, 0, {}, 19, 15, KEY_PGDN, 19, 15},
        KeyCase{"PageUpByTheRowsShown", 20, 0, {}, 12, 8, KEY_PGUP, 7, 7},
        KeyCase{"PageUpStopsAtTheFirstRow", 20, 0, {}, 3, 0, KEY_PGUP, 0, 0},
        KeyCase{"Home", 20, 0, {}, 10, 6, KEY_HOME, 0, 0},
        KeyCase{"End", 20, 0, {}, 2, 0, KEY_END, 19, 15},
        KeyCase{"EndBringsBackASelectionScrolledAway", 20, 0, {}, 19, 0, KEY_END, 19, 15},
        KeyCase{"UpAsBefore", 20, 0, {}, 6, 6, KEY_UP, 5, 5},
        KeyCase{"DownAsBefore", 20, 0, {}, 10, 6, KEY_DOWN, 11, 7},
        KeyCase{"NoSelectionPageDownTakesTheFirstRowShown", 20, 0, {}, -1, 6, KEY_PGDN, 6, 6},
        KeyCase{"NoSelectionHome", 20, 0, {}, -1, 6, KEY_HOME, 0, 0},
        KeyCase{"NoSelectionEnd", 20, 0, {}, -1, 6, KEY_END, 19, 15},
        KeyCase{"PageDownPassesADisabledRow", 20, 0, {5}, 0, 0, KEY_PGDN, 6, 2},
        KeyCase{"PageDownComesBackPastDisabledLastRows", 20, 0, {17, 18, 19}, 14, 10, KEY_PGDN, 16, 12},
        KeyCase{"PageUpWithOnlyDisabledRowsAbove", 20, 0, {0, 1, 2}, 3, 0, KEY_PGUP, 3, 0},
        KeyCase{"HomePassesDisabledFirstRows", 20, 0, {0, 1}, 10, 6, KEY_HOME, 2, 2},
        KeyCase{"EndPassesDisabledLastRows", 20, 0, {18, 19}, 2, 0, KEY_END, 17, 13},
        KeyCase{"ShortListPagesByItsRows", 3, 0, {}, 0, 0, KEY_PGDN, 2, 0},
        KeyCase{"ShortListPageUp", 3, 0, {}, 2, 0, KEY_PGUP, 0, 0},
        KeyCase{"FixedRowsEndIsTheLastRealRow", 3, LIST_FIXED_ROWS, {}, 0, 0, KEY_END, 2, 0},
        KeyCase{"FixedRowsPageDownIsTheLastRealRow", 3, LIST_FIXED_ROWS, {}, 0, 0, KEY_PGDN, 2, 0},
        KeyCase{"EmptyListEnd", 0, 0, {}, -1, 0, KEY_END, -1, 0},
        KeyCase{"EmptyFixedListPageDown", 0, LIST_FIXED_ROWS, {}, -1, 0, KEY_PGDN, -1, 0},
        KeyCase{"AllDisabledHome", 4, 0, {0, 1, 2, 3}, -1, 0, KEY_HOME, -1, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.what); });

TEST_F(ScrollLists, OtherKeysAndAnUnlitListAreLeftAlone) {
  ScrollList* l = Make(5);
  AddRows(l, 20);
  for (int16_t key : {KEY_PGDN, KEY_END}) EXPECT_FALSE(l->KeyDown(key)) << "not lit";
  l->SetHighlight(1);
  for (int16_t key : {int16_t('a'), KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_TAB, KEY_DELETE})
    EXPECT_FALSE(l->KeyDown(key)) << key;
  EXPECT_EQ(l->selected, nullptr);
}

// The chat list stays lit under the pointer while the typing goes to the
// field below it: Home and End stay the field's, the paging keys the list's.
TEST_F(ScrollLists, HomeAndEndStayWithATextFieldThatHasTheFocus) {
  Screen screen;
  // This list goes to the screen instead of lists_, because KeyDown looks at its owner to find
  // where the focus is.
  auto* l = new ScrollList(20, 10, 5, font_, &screen, 0, 0, 1, CONTROL_KIND_CAPTURE, CONTROL_ENABLED | CONTROL_VISIBLE,
                           0);
  ASSERT_EQ(screen.AddControl(l), ERR_NONE);
  // Not added to the screen; it is known there through the focus pointer alone. Once the focus
  // moves to the list, no text field stands in the way of Home.
  Control field(CONTROL_ENABLED | CONTROL_VISIBLE, 2, CONTROL_KIND_TEXT_ENTRY, 0, &screen);
  AddRows(l, 20);
  l->SetHighlight(1);
  ScrollListItem::Select(l->FindByRow(4));
  screen.focus = &field;
  EXPECT_FALSE(l->KeyDown(KEY_HOME));
  EXPECT_FALSE(l->KeyDown(KEY_END));
  EXPECT_EQ(l->GetSelectedRow(), 4);
  EXPECT_TRUE(l->KeyDown(KEY_PGDN));
  EXPECT_EQ(l->GetSelectedRow(), 9);
  screen.focus = l;
  EXPECT_TRUE(l->KeyDown(KEY_HOME));
  EXPECT_EQ(l->GetSelectedRow(), 0);
  // The field is destroyed before the screen, so the screen must not be left with a pointer to it.
  screen.focus = nullptr;
}

// A screen without key navigation (the golfer editor) leaves the focus
// where the pointer was; its name field still takes every key that reaches
// it, so Home and End stay the field's while the field shows.
TEST_F(ScrollLists, HomeAndEndStayWithAShownTextFieldWithoutTheFocus) {
  Screen screen;
  auto* l = new ScrollList(20, 10, 5, font_, &screen, 0, 0, 1, CONTROL_KIND_CAPTURE, CONTROL_ENABLED | CONTROL_VISIBLE,
                           0);
  ASSERT_EQ(screen.AddControl(l), ERR_NONE);
  auto* field = new Control(CONTROL_ENABLED | CONTROL_VISIBLE, 2, CONTROL_KIND_TEXT_ENTRY, 0, &screen);
  ASSERT_EQ(screen.AddControl(field), ERR_NONE);
  AddRows(l, 20);
  l->SetHighlight(1);
  ScrollListItem::Select(l->FindByRow(4));
  // Neither focus points at the field, yet Home and End are refused both times: a visible text
  // field on the screen is enough.
  for (Control* focus : {static_cast<Control*>(nullptr), static_cast<Control*>(l)}) {
    screen.focus = focus;
    EXPECT_FALSE(l->KeyDown(KEY_HOME)) << (focus ? "the list has the focus" : "no focus");
    EXPECT_FALSE(l->KeyDown(KEY_END));
    EXPECT_EQ(l->GetSelectedRow(), 4);
  }
  EXPECT_TRUE(l->KeyDown(KEY_PGDN)) << "the paging keys stay the list's";
  EXPECT_EQ(l->GetSelectedRow(), 9);
  field->flags &= ~CONTROL_VISIBLE;
  EXPECT_TRUE(l->KeyDown(KEY_HOME)) << "a hidden field types nothing";
  EXPECT_EQ(l->GetSelectedRow(), 0);
  screen.focus = nullptr;
}

TEST_F(ScrollLists, TheWheelScrollsThreeRowsANotchAndLeavesTheSelection) {
  ScrollList* l = Make(5);
  AddRows(l, 20);
  ScrollListItem::Select(l->FindByRow(1));
  const int32_t x = l->list.left + 5, y = l->list.top + 5;
  struct Turn {
    int notches;
    // The position after the turn, starting from 0; negative notches scroll down. From 12, two
    // notches ask for 18 and stop at 15; from 3, two notches up ask for -3 and stop at 0.
    int top;
  } turns[] = {{-1, 3}, {-1, 6}, {1, 3}, {2, 0}, {1, 0}, {-4, 12}, {-2, 15}, {-1, 15}};
  for (const Turn& t : turns) {
    EXPECT_TRUE(l->MouseWheel(x, y, t.notches)) << t.notches << ": taken, also at an end";
    EXPECT_EQ(l->scrollTop, t.top) << t.notches;
  }
  EXPECT_EQ(l->GetSelectedRow(), 1);
  EXPECT_EQ(gFired, 0);
  l->wheelRows = 1;
  EXPECT_TRUE(l->MouseWheel(x, y, 2));
  EXPECT_EQ(l->scrollTop, 13) << "a list's own step";
  EXPECT_FALSE(l->MouseWheel(l->rect.right + 1, y, 1)) << "beside the list";
  EXPECT_FALSE(l->MouseWheel(x, l->rect.bottom + 1, 1)) << "below it";
  EXPECT_EQ(l->scrollTop, 13);
  l->Show(0, 0);
  EXPECT_FALSE(l->MouseWheel(x, y, 1)) << "hidden";
}

// Covers four ways to have nothing to scroll: fewer rows than lines, fixed lines with blanks, far
// more lines than rows, and no rows at all. Refusing the wheel leaves it free for another control.
TEST_F(ScrollLists, AListWhoseRowsAllShowIgnoresTheWheel) {
  ScrollList* shortList = Make(5);
  AddRows(shortList, 3);
  ScrollList* fixed = Make(5, LIST_FIXED_ROWS);
  AddRows(fixed, 3);
  ScrollList* noBar = Make(255, LIST_NO_SCROLL_BAR | LIST_ANCHOR_BOTTOM);
  AddRows(noBar, 14);
  ScrollList* empty = Make(5, LIST_FIXED_ROWS | LIST_FIXED_WIDTH);
  empty->SetWidth(60);
  for (ScrollList* l : {shortList, fixed, noBar, empty}) {
    EXPECT_FALSE(l->MouseWheel(l->list.left + 2, l->list.top + 2, -1));
    EXPECT_EQ(l->scrollTop, 0);
  }
}

// The screen gives the wheel to the list under the pointer, inside a
// group too, and to none where the pointer is on no list.
TEST_F(ScrollLists, TheScreenTurnsTheListUnderThePointer) {
  Screen screen;
  auto make = [&](int32_t left, Screen* owner) {
    auto* l = new ScrollList(left, 10, 5, font_, owner, LIST_FIXED_WIDTH, 0, 1, CONTROL_KIND_CAPTURE,
                             CONTROL_ENABLED | CONTROL_VISIBLE, 0);
    // Keeps the lists narrow, about 20 to 80 and 200 to 260 across, so that x = 150 falls between
    // them.
    l->SetWidth(60);
    AddRows(l, 20);
    return l;
  };
  ScrollList* a = make(20, &screen);
  ASSERT_EQ(screen.AddControl(a), ERR_NONE);
  auto* group = new ControlGroup(CONTROL_ENABLED | CONTROL_VISIBLE, 3, 0, &screen);
  ASSERT_EQ(screen.AddControl(group), ERR_NONE);
  ScrollList* b = make(200, group);
  ASSERT_EQ(group->AddControl(b), ERR_NONE);
  EXPECT_TRUE(screen.MouseWheel(b->list.left + 5, b->list.top + 5, -1));
  EXPECT_EQ(b->scrollTop, 3);
  EXPECT_EQ(a->scrollTop, 0);
  EXPECT_TRUE(screen.MouseWheel(a->list.left + 5, a->list.top + 5, -2));
  EXPECT_EQ(a->scrollTop, 6);
  EXPECT_EQ(b->scrollTop, 3);
  EXPECT_FALSE(screen.MouseWheel(150, 5, -1)) << "between them";
  // Switches off just the group; the test doesn't touch the list inside, which must still miss the
  // wheel because it is reached through its group.
  group->Enable(0, 0);
  EXPECT_FALSE(screen.MouseWheel(b->list.left + 5, b->list.top + 5, -1)) << "the group switched off";
  EXPECT_EQ(b->scrollTop, 3);
}

}  // namespace
