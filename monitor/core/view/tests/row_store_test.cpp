// row_store_test.cpp - the rows behind the tree: the row limit, the batched
// notices of Apply, refused parents, the display-order walk, and a writer
// thread racing the GUI side.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fake_window.h"
#include "row_store.h"

namespace {

using qmx::kNoRow;
using qmx::PackItemData;
using qmx::RowHandle;
using qmx::RowStore;
using qmx::testing::FakeWindow;
using qmx::testing::NoticeLog;

// One frame: a top-level row keyed by number and `children` rows beneath it.
RowHandle InsertFrame(RowStore &store, int number, int children) {
    const std::string text = "frame " + std::to_string(number);
    RowHandle root = store.InsertRow(kNoRow, text.c_str(), 1, number);
    for (int i = 0; i < children; ++i) store.InsertRow(root, "detail", 0, PackItemData(i, 1));
    return root;
}

std::string Text(const RowStore &store, RowHandle row) {
    char text[qmx::kRowTextSize];
    store.CopyText(row, text, sizeof text);
    return text;
}

TEST(RowStore, RowLimitDropsOneOldFramePerFrameWithAllItsRows) {
    RowStore store;
    store.SetRowLimit(1000);
    for (int n = 0; n < 1000; ++n) InsertFrame(store, n, 0);
    EXPECT_EQ(store.rootCount(), 1000u);
    // At the limit a frame of four rows deletes one old frame, not four:
    // its top row and its first child each delete one, and the tree then
    // holds 999 frames until the next top row makes it 1000.
    for (int n = 1000; n < 1500; ++n) {
        store.InsertRow(kNoRow, "top", 1, n);
        EXPECT_EQ(store.rootCount(), 1000u);
        RowHandle root = store.lastInserted();
        for (int i = 0; i < 3; ++i) store.InsertRow(root, "detail", 0, PackItemData(i, 1));
        EXPECT_EQ(store.rootCount(), 999u);
    }
    store.Apply(nullptr);
    ASSERT_EQ(store.RootRows(), 999u);
    // 1500 frames in, 999 kept: the oldest kept is frame 501.
    EXPECT_EQ(store.ItemData(store.Root(0)), 501);
    EXPECT_EQ(store.ItemData(store.Root(998)), 1499);
    EXPECT_EQ(store.ChildCount(store.Root(998)), 3u);
    EXPECT_EQ(store.ChildCount(store.Root(0)), 0u);   // frame 501, from the first thousand
    EXPECT_EQ(store.ChildCount(store.Root(499)), 3u); // frame 1000
    // Dropped rows are freed: what is held is what is shown, give or take
    // the chunk they share.
    EXPECT_LT(store.rowsHeld(), 999u * 4 + 512);
}

TEST(RowStore, ApplyAnnouncesBatchesOfChanges) {
    FakeWindow window;
    RowStore store(&window);
    NoticeLog notices;

    RowHandle a = InsertFrame(store, 1, 2);
    EXPECT_EQ(window.pendingCalls.load(), 1); // once per batch, not per row
    EXPECT_TRUE(store.Apply(&notices));
    EXPECT_EQ(notices.log, (std::vector<std::string>{"insert top 0-0"}));
    EXPECT_EQ(store.ChildCount(a), 2u);
    EXPECT_FALSE(store.Apply(&notices));

    // Rows added to a frame already shown come as rows of that frame.
    store.InsertRow(a, "late", 0, PackItemData(9, 1));
    RowHandle late = store.lastInserted();
    store.InsertRow(late, "later", 0, PackItemData(9, 1));
    EXPECT_EQ(window.pendingCalls.load(), 2);
    notices.log.clear();
    store.Apply(&notices);
    EXPECT_EQ(notices.log, (std::vector<std::string>{"insert child 2-2"}));
    EXPECT_EQ(store.ChildCount(late), 1u);

    // The limit drops the shown frame while two new ones arrive.
    store.SetRowLimit(2);
    InsertFrame(store, 2, 0);
    InsertFrame(store, 3, 0);
    notices.log.clear();
    store.Apply(&notices);
    EXPECT_EQ(notices.log, (std::vector<std::string>{"remove 0-0", "insert top 0-1"}));
    EXPECT_EQ(store.ItemData(store.Root(0)), 2);
    EXPECT_EQ(store.Parent(a), kNoRow);
    EXPECT_EQ(store.ChildCount(a), 0u);

    // Frames that come and go between two Apply calls are never announced.
    for (int n = 4; n < 10; ++n) InsertFrame(store, n, 0);
    notices.log.clear();
    store.Apply(&notices);
    EXPECT_EQ(notices.log, (std::vector<std::string>{"remove 0-1", "insert top 0-1"}));
    EXPECT_EQ(store.ItemData(store.Root(0)), 8);

    // Clear: a reset; rows inserted after the Clear survive it.
    store.Clear();
    InsertFrame(store, 10, 1);
    notices.log.clear();
    store.Apply(&notices);
    EXPECT_EQ(notices.log, (std::vector<std::string>{"reset"}));
    ASSERT_EQ(store.RootRows(), 1u);
    EXPECT_EQ(store.ItemData(store.Root(0)), 10);
    EXPECT_EQ(store.rootCount(), 1u);
}

TEST(RowStore, RefusesParentsOutsideTheNewestFrame) {
    RowStore store;
    RowHandle old = InsertFrame(store, 1, 1);
    InsertFrame(store, 2, 0);
    EXPECT_EQ(store.InsertRow(old, "x", 0, PackItemData(0, 1)), kNoRow);
    EXPECT_EQ(store.lastInserted(), kNoRow);
    EXPECT_EQ(store.InsertRow(12345, "x", 0, PackItemData(0, 1)), kNoRow);

    // With a limit of one, a frame's first child drops the frame itself:
    // the child is refused rather than hung under a deleted row.
    RowStore single;
    single.SetRowLimit(1);
    RowHandle root = single.InsertRow(kNoRow, "top", 1, 0);
    EXPECT_NE(root, kNoRow);
    EXPECT_EQ(single.InsertRow(root, "child", 0, PackItemData(0, 1)), kNoRow);
    EXPECT_EQ(single.rootCount(), 0u);
    // The decode chain then puts later layers at the top level.
    EXPECT_NE(single.InsertRow(kNoRow, "layer", 2, PackItemData(14, 20)), kNoRow);
    single.Apply(nullptr);
    EXPECT_EQ(single.RootRows(), 1u);
}

TEST(RowStore, WalksRowsInDisplayOrderForPrinting) {
    RowStore store;
    EXPECT_EQ(store.FirstRow(), kNoRow);
    int32_t key = -5;
    EXPECT_FALSE(store.FirstRootKey(&key));
    EXPECT_FALSE(store.LastRootKey(&key));

    // Frame 7: Ethernet, under it IP with two details, then ICMP beside IP
    // (inserted after IP's details); frame 8: one row.
    RowHandle eth = store.InsertRow(kNoRow, "ETH", 1, 7);
    RowHandle ip = store.InsertRow(eth, "IP", 3, PackItemData(14, 20));
    store.InsertRow(ip, "ip.1", 0, PackItemData(14, 1));
    store.InsertRow(ip, "ip.2", 0, PackItemData(15, 1));
    RowHandle icmp = store.InsertRow(eth, "ICMP", 3, PackItemData(34, 8));
    store.InsertRow(icmp, "icmp.1", 0, PackItemData(34, 1));
    store.InsertRow(ip, "ip.3", 0, PackItemData(16, 1)); // a late detail of IP
    store.InsertRow(kNoRow, "next", 1, 8);
    store.Apply(nullptr);

    std::vector<std::pair<uint32_t, std::string>> walked;
    uint32_t depth = 99;
    for (RowHandle row = store.FirstRow(&depth); row != kNoRow; row = store.NextRow(row, &depth))
        walked.emplace_back(depth, Text(store, row));
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {0, "ETH"}, {1, "IP"}, {2, "ip.1"}, {2, "ip.2"}, {2, "ip.3"}, {1, "ICMP"}, {2, "icmp.1"}, {0, "next"}};
    EXPECT_EQ(walked, expected);

    EXPECT_EQ(store.Child(eth, 1), icmp);
    EXPECT_EQ(store.RowInParent(icmp), 1u);
    EXPECT_EQ(store.TopLevelOf(store.Child(icmp, 0)), eth);
    ASSERT_TRUE(store.FirstRootKey(&key));
    EXPECT_EQ(key, 7);
    ASSERT_TRUE(store.LastRootKey(&key));
    EXPECT_EQ(key, 8);
}

TEST(RowStore, ExpandAllExpandsParentsAsTheyGetChildren) {
    RowStore store;
    NoticeLog notices;
    store.SetExpandAll(true);
    RowHandle a = InsertFrame(store, 1, 1);
    store.Apply(&notices);
    EXPECT_EQ(notices.expanded, (std::vector<RowHandle>{a}));
    store.SetExpandAll(false);
    InsertFrame(store, 2, 1);
    notices.expanded.clear();
    store.Apply(&notices);
    EXPECT_TRUE(notices.expanded.empty());
}

TEST(RowStore, CutsLongTextsAt255Characters) {
    RowStore store;
    const std::string longText(400, 'x');
    RowHandle row = store.InsertRow(kNoRow, longText.c_str(), 1, 0);
    store.Apply(nullptr);
    EXPECT_EQ(Text(store, row), std::string(255, 'x'));
}

// The GUI side mirrors the tree from the notices alone, as a model does,
// while a writer thread inserts frames at the row limit.
class Mirror : public qmx::RowStoreListener {
public:
    explicit Mirror(const RowStore &store) : store_(store) {}
    void BeginReset() override {}
    void EndReset() override { roots = store_.RootRows(); }
    void BeginRemoveRoots(uint32_t first, uint32_t last) override {
        EXPECT_EQ(first, 0u);
        EXPECT_LT(last, roots);
        pendingRemove_ = last - first + 1;
    }
    void EndRemoveRoots() override { roots -= pendingRemove_; }
    void BeginInsertRows(RowHandle parent, uint32_t first, uint32_t last) override {
        if (parent == kNoRow) {
            EXPECT_EQ(first, roots);
            pendingRoots_ = last - first + 1;
        } else {
            EXPECT_EQ(first, store_.ChildCount(parent));
            pendingRoots_ = 0;
        }
    }
    void EndInsertRows() override { roots += pendingRoots_; }
    void ExpandRow(RowHandle) override {}
    uint32_t roots = 0;

private:
    const RowStore &store_;
    uint32_t pendingRemove_ = 0;
    uint32_t pendingRoots_ = 0;
};

// Texts of every length keep their bytes, also in chunks that the row
// limit frees and that later frames reuse, and with the deepest links.
TEST(RowStore, TextsAndLinksSurviveChunksBeingReused) {
    RowStore store;
    store.SetRowLimit(3);
    const std::string longest(255, 'x');
    const std::vector<std::string> texts = {"", "a", "frame with details", longest, std::string(254, 'y') + "z"};
    // Frames of 1 + 40 rows: a chain four deep, then details under its end.
    for (int frame = 0; frame < 200; ++frame) {
        RowHandle parent = store.InsertRow(kNoRow, ("frame " + std::to_string(frame)).c_str(), 1, frame);
        for (int level = 0; level < 4; ++level) parent = store.InsertRow(parent, "layer", 2, 0);
        for (int i = 0; i < 36; ++i) {
            const std::string &text = texts[static_cast<size_t>(frame + i) % texts.size()];
            store.InsertRow(parent, text.c_str(), 0, PackItemData(i, 1));
        }
    }
    store.Apply(nullptr);
    // The limit drops a frame at every insertion at the limit, children's too.
    const uint32_t kept = store.RootRows();
    ASSERT_GE(kept, 1u);
    ASSERT_LT(store.rowsHeld(), 41u * 4);
    for (uint32_t r = 0; r < kept; ++r) {
        const int frame = 200 - static_cast<int>(kept) + static_cast<int>(r);
        const RowHandle root = store.Root(r);
        qmx::RowInfo info;
        ASSERT_TRUE(store.Info(root, &info));
        EXPECT_EQ(info.text, "frame " + std::to_string(frame));
        RowHandle row = root;
        for (uint32_t level = 1; level <= 4; ++level) {
            row = store.Child(row, 0);
            ASSERT_TRUE(store.Info(row, &info));
            EXPECT_EQ(info.depth, level);
            EXPECT_EQ(store.TopLevelOf(row), root);
        }
        ASSERT_EQ(store.ChildCount(row), 36u);
        for (uint32_t i = 0; i < 36; ++i) {
            const RowHandle detail = store.Child(row, i);
            ASSERT_TRUE(store.Info(detail, &info));
            EXPECT_EQ(info.text, texts[(static_cast<size_t>(frame) + i) % texts.size()]) << frame << " " << i;
            EXPECT_EQ(info.parent, row);
            EXPECT_EQ(info.rowInParent, i);
            EXPECT_EQ(store.TopLevelOf(detail), root);
        }
    }
}

TEST(RowStore, GuiSideStaysConsistentWhileTheWriterInserts) {
    RowStore store;
    store.SetRowLimit(200);
    std::atomic<bool> done{false};
    constexpr int kFrames = 40000;
    std::thread writer([&] {
        for (int n = 0; n < kFrames; ++n) {
            RowHandle root = store.InsertRow(kNoRow, "frame", 1, n);
            RowHandle layer = store.InsertRow(root, "layer", 3, PackItemData(14, 20));
            for (int i = 0; i < 3; ++i) store.InsertRow(layer, "detail", 0, PackItemData(14 + i, 1));
            if (n % 5000 == 0) store.Clear();
        }
        done.store(true);
    });
    Mirror mirror(store);
    int applies = 0;
    for (bool last = false; !last;) {
        last = done.load();
        store.Apply(&mirror);
        ++applies;
        ASSERT_EQ(mirror.roots, store.RootRows());
        int32_t previous = -1;
        for (uint32_t r = 0; r < store.RootRows(); ++r) {
            RowHandle root = store.Root(r);
            ASSERT_EQ(store.RowInParent(root), r);
            const int32_t key = store.ItemData(root);
            ASSERT_GT(key, previous);
            previous = key;
            for (uint32_t c = 0; c < store.ChildCount(root); ++c) {
                RowHandle child = store.Child(root, c);
                ASSERT_EQ(store.Parent(child), root);
                ASSERT_EQ(store.RowInParent(child), c);
            }
        }
    }
    writer.join();
    store.Apply(&mirror);
    EXPECT_EQ(store.RootRows(), store.rootCount());
    EXPECT_GT(applies, 1);
}

} // namespace
