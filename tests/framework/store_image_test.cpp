// The store in a state image: measuring, saving, loading into an area of
// another size, and the refusal of images that are not whole and sound.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/status.h"
#include "framework/status.h"
#include "framework/variables/store_layout.h"
#include "framework/variables/variable_store.h"
#include "tests/framework/store_fixture.h"

namespace oxe {
namespace {

using test::AppendImageBytes;
using test::ImageSource;
using test::Put;
using test::ReadImageBytes;
using test::StoreArea;
using test::ValueCell;

// Everything the store holds, in directory order, with each value by the
// serial of its contents (or the negative handle).
std::string Describe(uint8_t* s) {
  // Entries lie end to end in the directory, each head.length words long. The text leaves out cell
  // indices, the area size and free blocks, so two stores with the same rows and contents compare
  // equal wherever their blocks lie.
  std::string out;
  const int32_t entries = store::Header(s)->entryCount;
  int32_t offset = 0;
  for (int32_t e = 0; e < entries; ++e) {
    const store::Entry entry{offset, store::Directory(s) + offset};
    const StoreEntryHead& head = entry.head();
    out += "entry " + std::to_string(head.instanceId) + " rows " + std::to_string(head.rowsInUse) + " current " +
           std::to_string(head.currentRow) + "\n  variables";
    for (int32_t v = 0; v < head.variableCount; ++v) {
      out += " " + std::to_string(entry.pairs()[v].variableId) + "/" + std::to_string(entry.pairs()[v].flags);
    }
    for (int32_t r = 0; r < head.rowsInUse; ++r) {
      const int32_t* row = entry.row(r);
      out += "\n  row " + std::to_string(row[0]) + ":";
      for (int32_t v = 1; v <= head.variableCount; ++v) {
        if (row[v] < 0) {
          out += " " + std::to_string(row[v]);
          continue;
        }
        const StoreBlockHeader* block = store::Block(s, row[v]);
        const uint64_t* data = reinterpret_cast<const uint64_t*>(block + 1);
        // The bits above the lowest 20 of cell 0 give the serial: 3145728 >> 20 is 3. The other
        // cells must follow from that serial, or the value is printed with a trailing exclamation
        // mark.
        const int64_t serial = int64_t(data[0] >> 20);
        bool whole = true;
        for (int32_t k = 0; k < block->cells; ++k) whole = whole && data[k] == ValueCell(serial, k);
        out += " s" + std::to_string(serial) + "x" + std::to_string(block->cells) + (whole ? "" : "!");
      }
    }
    out += "\n";
    offset += head.length;
  }
  return out;
}

struct StoredImage {
  StoreImageSizes sizes;
  std::vector<uint8_t> bytes;
};

StoredImage SaveStore(uint8_t* s) {
  StoredImage image{MeasureVariableStore(s), {}};
  EXPECT_EQ(SaveVariableStore(s, image.sizes, AppendImageBytes, &image.bytes), 0);
  return image;
}

int LoadStore(StoreArea& area, const StoredImage& image, int readsLeft = 1000) {
  ImageSource source{&image.bytes, 0, readsLeft};
  return LoadVariableStore(area.s(), image.sizes, ReadImageBytes, &source);
}

// Two instances with undo and redo rows, shared, empty, marked and missing
// values and a nondumpable variable; heap blocks released on the way.
void Populate(uint8_t* s) {
  ASSERT_EQ(AddStoreEntry(s, 4), 0);
  for (int32_t v : {109, 110, 111}) ASSERT_EQ(DeclareStoreVariable(s, 4, v, false), 0);
  ASSERT_EQ(DeclareStoreVariable(s, 4, 112, true), 0);
  ASSERT_EQ(ResetHistory(s, 4), 0);
  ASSERT_EQ(AddStoreEntry(s, 9), 0);
  ASSERT_EQ(DeclareStoreVariable(s, 9, 2, false), 0);
  ASSERT_EQ(ResetHistory(s, 9), 0);
  int64_t serial = 1;
  // Each pass writes into the current row and then copies it with PushSnapshot, so instance 4 ends
  // with six rows, the last two sharing the blocks of serials 11 and 12. Instance 9 gets no
  // snapshot here: serials 3, 5, 8 and 10 are overwritten in its single row, which frees their
  // blocks and leaves serial 13.
  for (int32_t k = 0; k < 5; ++k) {
    ASSERT_EQ(Put(s, 4, 0, 109, 3 + k, serial++), 0);
    if (k % 2 == 0) {
      ASSERT_EQ(Put(s, 4, 0, 110, 40, serial++), 0);
    }
    ASSERT_EQ(Put(s, 9, 0, 2, 7, serial++), 0);
    ASSERT_EQ(PushSnapshot(s, 4, 8 + k), 0);
  }
  ASSERT_EQ(Put(s, 4, 0, 111, 0, 0), 0);
  // One step back from current row 5 is row 4, which loses its handle to serial 12. Row 5 still
  // holds that handle, so the block stays in use.
  ASSERT_EQ(MarkStoredValue(s, 4, 1, 110, true), 0);
  ASSERT_EQ(Put(s, 4, -1, 112, 5, serial++), 0);  // row 0: no row is given up
  ASSERT_EQ(StepHistoryBack(s, 4), 0);
  ASSERT_EQ(PushSnapshot(s, 9, 3), 0);
}

TEST(StoreImage, ASavedStoreLoadsIntoALargerAreaWithTheRestFree) {
  for (int32_t areaSize : {65536, 65536 + 8, 100000, 1 << 20}) {
    StoreArea a(65536);
    Populate(a.s());
    const std::string before = Describe(a.s());
    const StoredImage image = SaveStore(a.s());
    EXPECT_EQ(image.bytes.size(), size_t(image.sizes.headBytes) + 8 * size_t(image.sizes.dataCells));
    EXPECT_EQ(image.sizes.entryCount, 2);
    StoreArea b(areaSize);
    EXPECT_EQ(LoadVariableStore(b.s(), image.sizes, nullptr, nullptr), 0) << areaSize;
    ASSERT_EQ(LoadStore(b, image), 0) << areaSize;
    EXPECT_EQ(Describe(b.s()), before) << areaSize;
    EXPECT_TRUE(CheckVariableStore(b.s())) << areaSize;
    const StoreHeader& h = b.header();
    EXPECT_EQ(h.size, areaSize);
    EXPECT_EQ(h.compact, 1);
    // The saved cells, then one free block to the end of the heap.
    EXPECT_EQ(store::LiveHeapCells(b.s()), image.sizes.dataCells);
    EXPECT_EQ(store::Block(b.s(), image.sizes.dataCells)->count, 0);
    // The free block's own header takes one cell, hence the 1: with 1000 heap cells and 60 saved
    // ones the block has 939 cells.
    EXPECT_EQ(store::Block(b.s(), image.sizes.dataCells)->cells, h.heapCells - image.sizes.dataCells - 1);
    // And the store goes on working.
    EXPECT_EQ(Put(b.s(), 4, 0, 109, h.heapCells / 2, 99), 0);
    EXPECT_EQ(PushSnapshot(b.s(), 9, 1), 0);
    EXPECT_TRUE(CheckVariableStore(b.s()));
  }
}

// Collapsing keeps the current row of each instance, but the directory still has room for all 16
// rows, so the head does not shrink. Here instance 4 keeps serial 11 and instance 9 serial 13, 7
// cells each with a header cell, which makes 16 live cells.
TEST(StoreImage, MeasuringACollapsedStoreCountsItsLiveCells) {
  StoreArea a(65536);
  Populate(a.s());
  CollapseAllHistories(a.s());
  const int64_t live = store::LiveHeapCells(a.s());
  const StoreImageSizes sizes = MeasureVariableStore(a.s());
  EXPECT_EQ(sizes.dataCells, live);
  EXPECT_EQ(sizes.headBytes, 28 + 4 * store::DirectoryWordsUsed(a.s()));
  EXPECT_EQ(sizes.entryCount, 2);
  for (int32_t id : {4, 9}) EXPECT_EQ(store::FindEntry(a.s(), id).head().rowsInUse, 1);
  // The saved header describes the saved store; the area's own is kept.
  const StoreHeader kept = a.header();
  StoredImage image{sizes, {}};
  ASSERT_EQ(SaveVariableStore(a.s(), sizes, AppendImageBytes, &image.bytes), 0);
  StoreHeader saved;
  std::memcpy(&saved, image.bytes.data(), sizeof saved);
  // The saved size is that of the packed image, not of the 65536-byte area. With 132 directory
  // words the head is 28 + 528 = 556 bytes, and 16 cells add 128, so it is 684.
  EXPECT_EQ(saved.size, sizes.headBytes + 8 * sizes.dataCells);
  EXPECT_EQ(saved.heapCells, sizes.dataCells);
  EXPECT_EQ(a.header().size, kept.size);
  EXPECT_EQ(a.header().heapCells, kept.heapCells);
}

// The first pass fails the first write, the second pass the second. The whole area is compared,
// header included, because the header that goes into the image differs from the area's own and
// must not stay behind there.
TEST(StoreImage, AFailedWriteIsAReadWriteErrorAndChangesNothing) {
  for (int failing = 0; failing < 2; ++failing) {
    StoreArea a(65536);
    Populate(a.s());
    const StoreImageSizes sizes = MeasureVariableStore(a.s());
    const std::vector<uint64_t> before = a.cells;
    int writes = 0;
    struct Writer {
      int* writes;
      int failing;
    } writer{&writes, failing};
    auto write = [](const void*, size_t, void* user) {
      Writer* w = static_cast<Writer*>(user);
      return (*w->writes)++ != w->failing;
    };
    EXPECT_EQ(SaveVariableStore(a.s(), sizes, write, &writer), kReadWriteError) << failing;
    EXPECT_TRUE(a.cells == before) << failing;
  }
}

// One value of 1000 cells takes 8008 bytes with its header cell, and with a head of 556 bytes the
// image exceeds the 8192-byte area. Unlike the malformed cases this refusal has a status of its
// own, and it comes before anything is written, so the target store stays as it was.
TEST(StoreImage, AStoreTooLargeForTheAreaAsksForMore) {
  StoreArea a(65536);
  Populate(a.s());
  ASSERT_EQ(Put(a.s(), 4, 0, 111, 1000, 77), 0);
  const StoredImage image = SaveStore(a.s());
  ASSERT_GT(image.sizes.dataCells, 900);
  StoreArea b(8192);
  const std::vector<uint64_t> before = b.cells;
  EXPECT_EQ(LoadVariableStore(b.s(), image.sizes, nullptr, nullptr), kVariableTooLargeForUndo);
  EXPECT_EQ(LoadStore(b, image), kVariableTooLargeForUndo);
  EXPECT_TRUE(b.cells == before);
}

// Each case gives good bytes with wrong sizes, or good sizes with a source that stops early. The
// refused load must leave a store that passes the check, has no entries and still has its own size
// of 70000.
TEST(StoreImage, MalformedSizesAndFailedReadsLeaveAnEmptyStore) {
  StoreArea a(65536);
  Populate(a.s());
  const StoredImage image = SaveStore(a.s());
  struct Case {
    const char* what;
    StoreImageSizes sizes;
    // Head and heap are read separately: 0 fails the first read, 1 lets the head through and fails
    // the heap.
    int readsLeft;
    int status;
  } cases[] = {
      {"head shorter than a header", {20, image.sizes.dataCells, 2}, 1000, kInit},
      {"head not whole words", {image.sizes.headBytes + 2, image.sizes.dataCells, 2}, 1000, kInit},
      {"negative cells", {image.sizes.headBytes, -1, 2}, 1000, kInit},
      {"negative entries", {image.sizes.headBytes, image.sizes.dataCells, -1}, 1000, kInit},
      {"head larger than the area", {100000, 0, 2}, 1000, kInit},
      {"entry count other than the saved one", {image.sizes.headBytes, image.sizes.dataCells, 1}, 1000, kInit},
      {"reading the head fails", image.sizes, 0, kInit},
      {"reading the heap fails", image.sizes, 1, kInit},
      {"fewer cells than the handles need", {image.sizes.headBytes, image.sizes.dataCells - 1, 2}, 1000, kInit},
  };
  for (const Case& c : cases) {
    StoreArea b(70000);
    ImageSource source{&image.bytes, 0, c.readsLeft};
    EXPECT_EQ(LoadVariableStore(b.s(), c.sizes, ReadImageBytes, &source), c.status) << c.what;
    EXPECT_TRUE(CheckVariableStore(b.s())) << c.what;
    EXPECT_EQ(b.header().entryCount, 0) << c.what;
    EXPECT_EQ(b.header().size, 70000) << c.what;
  }
}

// A small saved store: entry 1 with variables 109 and 110 and two rows; the
// first value (3 cells, at cell 0) is in both rows, the second (2 cells, at
// cell 4) in row 1 only. Word w of the directory lies at byte 28 + 4w.
StoredImage SmallImage() {
  StoreArea a(16384);
  EXPECT_EQ(AddStoreEntry(a.s(), 1), 0);
  EXPECT_EQ(DeclareStoreVariable(a.s(), 1, 109, false), 0);
  EXPECT_EQ(DeclareStoreVariable(a.s(), 1, 110, false), 0);
  EXPECT_EQ(ResetHistory(a.s(), 1), 0);
  EXPECT_EQ(Put(a.s(), 1, 0, 109, 3, 1), 0);
  // Copies row 0 to row 1, so the block at cell 0 is counted twice; the put that follows goes to
  // row 1 alone.
  EXPECT_EQ(PushSnapshot(a.s(), 1, 5), 0);
  EXPECT_EQ(Put(a.s(), 1, 0, 110, 2, 2), 0);
  return SaveStore(a.s());
}

void SetWord(StoredImage& image, int64_t byte, int32_t value) {
  std::memcpy(&image.bytes[size_t(byte)], &value, 4);
}
int64_t DirectoryWord(int32_t w) { return 28 + 4 * w; }
// Words 0 to 4 are the entry head, 5 to 8 two pairs of variable and flags, and each row from word
// 9 on takes 3 words, its action first. The variable is given by its place, 0 or 1, not by its ID:
// HandleWord(1, 1) is word 9 + 3 + 1 + 1 = 14, at byte 84.
int64_t HandleWord(int32_t row, int32_t variable) { return DirectoryWord(9 + 3 * row + 1 + variable); }
// A block header fills one cell: half 0 is the count, half 1 the number of data cells. After a
// head of 256 bytes, half 1 of cell 4 lies at 256 + 32 + 4 = 292.
int64_t CellWord(const StoredImage& image, int32_t cell, int32_t half) {
  return image.sizes.headBytes + 8 * cell + 4 * half;
}

TEST(StoreImage, EachKindOfCorruptionIsRefused) {
  const StoredImage sound = SmallImage();
  // Two values of 3 and 2 cells with a header cell each make 4 + 3 = 7. The cases below address
  // fixed words, so a different layout has to stop the test here.
  ASSERT_EQ(sound.sizes.dataCells, 7);
  ASSERT_EQ(sound.sizes.headBytes, 28 + 4 * (5 + 4 + 16 * 3));
  struct Case {
    const char* what;
    std::function<void(StoredImage&)> corrupt;
  } cases[] = {
      {"depth other than 16", [](StoredImage& i) { SetWord(i, 4, 15); }},
      {"entry longer than its parts", [](StoredImage& i) { SetWord(i, DirectoryWord(0), 58); }},
      {"entry past the directory", [](StoredImage& i) { SetWord(i, DirectoryWord(0), 100000); }},
      {"one variable more", [](StoredImage& i) { SetWord(i, DirectoryWord(2), 3); }},
      {"negative variable count", [](StoredImage& i) { SetWord(i, DirectoryWord(2), -1); }},
      {"no row in use", [](StoredImage& i) { SetWord(i, DirectoryWord(3), 0); }},
      {"seventeen rows in use", [](StoredImage& i) { SetWord(i, DirectoryWord(3), 17); }},
      {"current row past the rows in use", [](StoredImage& i) { SetWord(i, DirectoryWord(4), 2); }},
      {"negative current row", [](StoredImage& i) { SetWord(i, DirectoryWord(4), -1); }},
      {"a variable declared twice", [](StoredImage& i) { SetWord(i, DirectoryWord(7), 109); }},
      {"unknown variable flags", [](StoredImage& i) { SetWord(i, DirectoryWord(6), 2); }},
      {"handle into a block's data", [](StoredImage& i) { SetWord(i, HandleWord(1, 1), 5); }},
      {"handle past the heap", [](StoredImage& i) { SetWord(i, HandleWord(1, 1), 100000); }},
      {"handle below the marks", [](StoredImage& i) { SetWord(i, HandleWord(0, 0), -4); }},
      {"handle naming a block that is free",
       [](StoredImage& i) { SetWord(i, CellWord(i, 4, 0), 0); }},
      {"a value in a row past the ones in use",
       [](StoredImage& i) { SetWord(i, HandleWord(5, 0), 0); }},
      {"count above the handles", [](StoredImage& i) { SetWord(i, CellWord(i, 0, 0), 3); }},
      {"count below the handles", [](StoredImage& i) { SetWord(i, CellWord(i, 0, 0), 1); }},
      {"a block in use that no handle names",
       [](StoredImage& i) { SetWord(i, HandleWord(1, 1), -2); }},
      {"negative cell count", [](StoredImage& i) { SetWord(i, CellWord(i, 4, 1), -1); }},
      {"block past the heap", [](StoredImage& i) { SetWord(i, CellWord(i, 4, 1), 100000); }},
  };
  for (const Case& c : cases) {
    StoredImage image = sound;
    c.corrupt(image);
    StoreArea b(32768);
    EXPECT_EQ(LoadStore(b, image), kInit) << c.what;
    EXPECT_TRUE(CheckVariableStore(b.s())) << c.what;
    EXPECT_EQ(b.header().entryCount, 0) << c.what;
  }
  StoreArea b(32768);
  // The unchanged image loads, so the refusals above come from the altered word and not from the
  // image itself.
  EXPECT_EQ(LoadStore(b, sound), 0);
}

// Alters a live store in place and asks CheckVariableStore directly, without an image. The case
// named sound changes nothing and is the one expected to pass, which shows that the populated
// store is accepted before it is damaged.
TEST(StoreImage, TheCheckRefusesABrokenHeaderOrHeapEnd) {
  struct Case {
    const char* what;
    std::function<void(StoreHeader&, uint8_t*)> corrupt;
  } cases[] = {
      {"sound", [](StoreHeader&, uint8_t*) {}},
      {"size below the least store", [](StoreHeader& h, uint8_t*) { h.size = 8184; }},
      {"directory into the heap", [](StoreHeader& h, uint8_t*) { h.directoryCapacity += 8; }},
      {"heap past the area", [](StoreHeader& h, uint8_t*) { h.heapStart += 1; }},
      {"negative entry count", [](StoreHeader& h, uint8_t*) { h.entryCount = -1; }},
      {"entry count past the entries", [](StoreHeader& h, uint8_t*) { h.entryCount = 3; }},
      {"compact flag not 0 or 1", [](StoreHeader& h, uint8_t*) { h.compact = 7; }},
      {"a heap ending in a block in use", [](StoreHeader& h, uint8_t* s) {
         int32_t last = 0;
         // Steps from block to block by one header cell plus the data cells. When the loop ends,
         // last is the block the heap ends in, which has to be a free one.
         for (int32_t c = 0; c < h.heapCells; c += 1 + store::Block(s, c)->cells) last = c;
         store::Block(s, last)->count = 1;
       }},
  };
  for (const Case& c : cases) {
    StoreArea a(16384);
    Populate(a.s());
    c.corrupt(a.header(), a.s());
    EXPECT_EQ(CheckVariableStore(a.s()), std::string(c.what) == "sound") << c.what;
  }
}

}  // namespace
}  // namespace oxe
