// State images of running applications: saved field by field into memory,
// restored into fresh frameworks of other sizes, saved again and compared;
// the order of what a save does; extension lists; and a table of corrupted
// images, each refused with the framework left empty and usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/code/code_layout.h"
#include "engine/status.h"
#include "engine/images/value_image.h"
#include "engine/values/values.h"
#include "figures/plot_memory.h"
#include "framework/data/state_image.h"
#include "framework/events/key_events.h"
#include "framework/figure/redraw.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/name_table.h"
#include "framework/variables/undo_redo.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_parser.h"
#include "shell/host/image_stream.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

// Handlers that say when they run; "restore" copies px into n.
const char kStateApp[] =
    "title \"Saved\"\n"
    "version {@\n1.2\n@}\n"
    "variable px py n\n"
    "functions\n"
    "{@\n"
    "function [x, y] = startpos\n"
    "  fprintf('init\\n'); x = 1; y = 2;\n"
    "function show(x, y)\n"
    "  fprintf('draw %g %g\\n', x, y);\n"
    "  scale([0 5 0 5]);\n"
    "  plot([0, x], [0, y], 'b');\n"
    "  plot(x, y, 'ro', 1);\n"
    "function x = inc(x)\n"
    "  x = x + 1;\n"
    "function n = restored(x)\n"
    "  fprintf('restore %g\\n', x); n = x;\n"
    "@}\n"
    "init (px, py) = startpos\n"
    "restore n = restored(px)\n"
    "figure \"Point\"\n"
    "draw show(px, py)\n"
    "keydown \"right\" px = inc(px)\n";

// The fields in order, for an image without extension list.
enum Field : size_t {
  // In an image that has an extension list, the list itself is field 2, so the interpreter header
  // and each field behind it sit one index higher than named here.
  kHeaderField,
  kListLengthField,
  kEngineHeaderField,
  kTypeStackField,
  // The interpreter's fields 4 to 8 have no name here. Counting goes on from 9, so plot memory is
  // field 10, the trailer field 17 and kFieldCount 18; a field added to or dropped from the
  // interpreter's part means changing this number.
  kEngineTrailerField = 9,
  kPlotField,
  kInstanceField,
  kRecordField,
  kNameField,
  kStoreHeadField,
  kStoreHeapField,
  kHostTextField,
  kTrailerField,
  kFieldCount
};

// An image kept as its fields; the position is the field index.
struct Image {
  // One string for each write, with its exact bytes. Keeping the borders between writes is what
  // lets Serve notice a read of another length than the write had.
  std::vector<std::string> fields;
  size_t next = 0;      // the field the next read takes
  // Tells Position which end of the image to report: the next field to read, or the number of
  // fields written so far.
  bool reading = false;
  // Compared with the number of fields already kept, so -1 matches no write and 0 fails the very
  // first one.
  int failAt = -1;  // the write of this field fails

  // Returns a copy, so a change to it reaches the image only through SetHeader. The at() throws
  // when the image has no header field.
  StateImageHeader Header() const {
    StateImageHeader h{};
    std::memcpy(&h, fields.at(kHeaderField).data(), sizeof h);
    return h;
  }
  void SetHeader(const StateImageHeader& h) { fields.at(kHeaderField).assign(reinterpret_cast<const char*>(&h), sizeof h); }
  // Points straight into the field's bytes, so writes through it corrupt or clear the image in
  // place. The field index is checked but the offset is not, and the pointer is void once the
  // field is resized or replaced.
  template <class T>
  T* At(size_t field, size_t offset) {
    return reinterpret_cast<T*>(fields.at(field).data() + offset);
  }
};

// Write callback of a save. The test for failure comes before the append, so a write that fails at
// field k leaves exactly k fields behind.
bool Keep(const void* data, int length, void* user) {
  auto* image = static_cast<Image*>(user);
  if (static_cast<int>(image->fields.size()) == image->failAt) return false;
  image->fields.emplace_back(static_cast<const char*>(data), size_t(length));
  return true;
}

// Read callback of a restore. It demands the length of the stored field to the byte: a field of 99
// bytes refuses a read of 100 as well as one of 98. A refused read copies nothing and does not
// advance.
bool Serve(void* data, int length, void* user) {
  auto* image = static_cast<Image*>(user);
  if (image->next >= image->fields.size() || image->fields[image->next].size() != size_t(length)) return false;
  std::memcpy(data, image->fields[image->next++].data(), size_t(length));
  return true;
}

// Operation 0 asks for the position, any other sets it. Positions count fields and not bytes, so
// they can be used directly as indices into the image.
bool Position(int operation, int64_t* position, void* user) {
  auto* image = static_cast<Image*>(user);
  if (operation == 0) *position = static_cast<int64_t>(image->reading ? image->next : image->fields.size());
  else image->next = size_t(*position);
  return true;
}

// Hands out a buffer of one byte more than the text, for a closing zero, so even an empty text
// leaves the string with one character. Restore takes that character off again. The buffer belongs
// to the string and lives as long as it stays unchanged.
char* KeepText(int32_t length, void* user) {
  auto* text = static_cast<std::string*>(user);
  text->assign(size_t(length) + 1, '\0');
  return text->data();
}

// Loads and starts one application. Failures are recorded without ending the test, so the caller
// goes on with whatever ID came back, -1 if none was set. With kStateApp the start already runs
// init and a first draw, which is why tests clear the output afterwards.
int32_t StartSaved(TestFramework& fw, const char* text, ExtensionRequestFn extension = nullptr,
                   void* user = nullptr) {
  int32_t id = -1;
  EXPECT_EQ(LoadAppText(fw.holder(), &id, "saved", -1, nullptr, text, static_cast<int32_t>(std::strlen(text)),
                        nullptr, 0, false, extension, user),
            0)
      << fw.err();
  EXPECT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
  return id;
}

// A full save with handlers, so it also acts on the framework it saves: beforedump and restore
// handlers run and may change variables and print. The memory figure of 1 << 24 is what
// Restored::memory should give back.
Image Save(TestFramework& fw, const char* about = "about") {
  Image image;
  EXPECT_EQ(SaveStateImage(fw.holder(), 1 << 24, about, static_cast<int32_t>(std::strlen(about)), true, &Keep,
                           &Position, &image),
            0)
      << fw.err();
  image.next = 0;
  return image;
}

// What one restore answered: its status, the host text without the closing zero, and the memory
// figure the save was given.
struct Restored {
  int status;
  std::string text;
  int32_t memory = 0;
};

// Rewinds the image first, so the same image can be restored several times. No status is checked
// here, because many callers expect a refusal.
Restored Restore(TestFramework& fw, Image& image, ExtensionRequestFn loader = nullptr, void* loaderData = nullptr) {
  Restored r{};
  StateImageSource source;
  source.read = &Serve;
  source.seek = &Position;
  source.user = &image;
  source.loadExtension = loader;
  source.loaderData = loaderData;
  source.hostText = &KeepText;
  source.hostTextUser = &r.text;
  image.next = 0;
  image.reading = true;
  r.status = RestoreStateImage(fw.holder(), source, &r.memory, nullptr);
  // The text is still empty when the restore was refused before it asked for a text buffer;
  // pop_back on an empty string is undefined.
  if (!r.text.empty()) r.text.pop_back();
  return r;
}

// The vector is sized from the instance count first, as ListInstanceIds gets only a pointer and no
// length.
std::vector<int32_t> Ids(TestFramework& fw) {
  std::vector<int32_t> ids(size_t(fw.ctx()->instanceCount));
  ListInstanceIds(fw.ctx(), ids.data());
  return ids;
}

// Draws every instance anew before dumping, so that two frameworks are compared on figures made
// from their present variables. The draw handlers print while doing so; clear the output before
// checking it again.
std::string RedrawnDump(TestFramework& fw) {
  for (int32_t id : Ids(fw)) EXPECT_EQ(RedrawInstance(fw.holder(), id), 0) << fw.err();
  return fw.DumpFigures();
}

// The fields with the words that only describe the receiving areas'
// sizes cleared: the store's area in the header, plot memory's slot count,
// the name table's capacity, and the store head's size, directory capacity
// and heap start.
Image WithoutAreaSizes(Image image) {
  // The image came by value, so the caller's fields stay as saved. The header is a copy too and
  // has to be put back after the edit.
  StateImageHeader h = image.Header();
  h.storeAreaBytes = 0;
  image.SetHeader(h);
  *image.At<int32_t>(kPlotField, 0) = 0;
  // The free run after the blocks reaches the area's end.
  std::fill_n(image.At<char>(kPlotField, image.fields[kPlotField].size() - 16), 16, '\0');
  *image.At<int32_t>(kNameField, 0) = 0;
  StoreHeader* store = image.At<StoreHeader>(kStoreHeadField, 0);
  store->size = store->directoryCapacity = store->heapStart = 0;
  return image;
}

TEST(StateImage, ARunningApplicationRoundTripsIntoFreshFrameworksOfTheSameAndALargerBlock) {
  // Without restore handlers, the restored framework saves the same image.
  std::string quiet = kStateApp;
  // The search finds the handler line and not the function named restored, since that name has a d
  // before the space. With the handler left in, the restore would set n to 2 and the second image
  // would store a variable the first one did not have.
  quiet.erase(quiet.find("restore n"), std::strlen("restore n = restored(px)\n"));
  for (const int64_t size : {int64_t{0}, int64_t{24} << 20}) {
    TestFramework saved;
    const int32_t id = StartSaved(saved, quiet.c_str());
    // The key makes px 2 while init gives 1, so a framework that merely ran init again would be
    // told apart from a restored one.
    ASSERT_EQ(HandleKeyDown(saved.holder(), id, kKeyRight), 0);
    saved.clearOutput();
    Image image = Save(saved);
    ASSERT_EQ(image.fields.size(), size_t{kFieldCount});
    EXPECT_EQ(saved.out(), "");

    TestFramework restored(size);
    const Restored r = Restore(restored, image);
    ASSERT_EQ(r.status, 0) << restored.err();
    EXPECT_EQ(r.text, "about");
    EXPECT_EQ(r.memory, 1 << 24);
    // Restored, not started again.
    EXPECT_EQ(restored.out(), "");
    EXPECT_EQ(Ids(restored), std::vector<int32_t>{id});
    const InstanceRecord* record = FindInstanceRecord(restored.ctx(), id);
    // The application has no idle handler, so the state is 0; with one it is 2, as
    // AnIdleHandlerIsOnAfterTheRestore shows.
    EXPECT_EQ(record->idleState, 0);
    EXPECT_EQ(record->idleValue, -1);
    EXPECT_EQ(record->previousIdleTime, -1);

    // Both saves get the same memory figure and text and start at position 0, so header, host text
    // and trailer have to agree as well once the area sizes are cleared.
    const Image again = WithoutAreaSizes(Save(restored));
    const Image first = WithoutAreaSizes(image);
    for (size_t k = 0; k < kFieldCount; ++k) EXPECT_TRUE(again.fields[k] == first.fields[k]) << "field " << k;
    EXPECT_EQ(RedrawnDump(restored), RedrawnDump(saved));
    restored.clearOutput();
    // It goes on as the saved application would.
    ASSERT_EQ(HandleKeyDown(restored.holder(), id, kKeyRight), 0);
    // px was 1 after init, 2 after the key before the save and is 3 after this one; py is still 2.
    // A restore that lost the first key would print "draw 2 2".
    EXPECT_EQ(restored.out(), "draw 3 2\n");
  }
}

TEST(StateImage, RestoreHandlersRunAfterTheWritesAndAfterTheRestoreWithoutARedrawThere) {
  TestFramework saved;
  const int32_t id = StartSaved(saved, kStateApp);
  ASSERT_EQ(HandleKeyDown(saved.holder(), id, kKeyRight), 0);
  saved.clearOutput();
  Image image = Save(saved);
  // The instance whose handlers ran is redrawn.
  EXPECT_EQ(saved.out(), "restore 2\ndraw 2 2\n");
  TestFramework restored;
  ASSERT_EQ(Restore(restored, image).status, 0);
  // Only the handler's line and no draw line: a save redraws the instances whose restore handlers
  // ran, a restore leaves that to its caller.
  EXPECT_EQ(restored.out(), "restore 2\n");
  EXPECT_EQ(RedrawnDump(restored), RedrawnDump(saved));
}

TEST(StateImage, AnIdleHandlerIsOnAfterTheRestore) {
  TestFramework saved;
  StartSaved(saved,
             "variable t\nfunctions\n{@\nfunction t = tick(t)\n  t = t + 1;\n@}\ninit t = 0\n"
             "idle t = tick(t)\n");
  Image image = Save(saved);
  TestFramework restored;
  ASSERT_EQ(Restore(restored, image).status, 0);
  const InstanceRecord* record = InstanceRecordAt(restored.ctx(), 0);
  EXPECT_EQ(record->idleState, 2);
  EXPECT_EQ(record->idleValue, -1);
  EXPECT_EQ(record->idleOutput, 0);
}

TEST(StateImage, AnAreaTooSmallForThePlotsGrowsAloneWithThePlotStatus) {
  // The saved framework's plot area grew, and its list is larger than a
  // fresh framework's whole plot area.
  const int64_t small = int64_t{1} << 20;
  TestFramework saved(small);
  const int32_t freshArea = saved.ctx()->areaSize[1];
  // The product is taken in 64 bits so that it cannot overflow. The assertion is also what ends
  // the loop if the area can no longer grow.
  while (saved.ctx()->areaSize[1] < 8 * int64_t{freshArea})
    ASSERT_TRUE(GrowFrameworkMemory(saved.holder(), kPlotOverflow));
  const std::string text = "variable n\nfunctions\n{@\nfunction show(n)\n  x = 1:n;\n  plot(x, sin(x));\n@}\n"
                           "init n = " + std::to_string(freshArea / 8) + "\nfigure \"Many\"\ndraw show(n)\n";
  StartSaved(saved, text.c_str());
  Image image = Save(saved);
  // Precondition of the rest: a list that fitted a fresh area would be restored without growth and
  // the checks below would show nothing.
  ASSERT_GT(image.Header().plotBytes, freshArea);

  TestFramework restored(small);
  int32_t before[kAreaCount];
  std::memcpy(before, restored.ctx()->areaSize, sizeof before);
  const int growths = restored.growths();
  ASSERT_EQ(Restore(restored, image).status, 0) << restored.err();
  EXPECT_GT(restored.growths(), growths);
  EXPECT_GT(restored.ctx()->areaSize[1], before[1]);
  // Area 1 is the plot area. Growth made for the plots must leave the others at exactly the size
  // they had before.
  for (int area : {0, 2, 3, 4}) EXPECT_EQ(restored.ctx()->areaSize[area], before[area]) << "area " << area;
  EXPECT_EQ(restored.DumpFigures(), saved.DumpFigures());
}

TEST(StateImage, AnEmptyFrameworkHasNoRecordsAndAnEmptyInstanceField) {
  TestFramework empty;
  Image image = Save(empty, "");

  EXPECT_EQ(image.Header().instanceCount, 0);
  EXPECT_EQ(image.Header().recordWords, 0);
  // An empty part is still written, as a field of no bytes. That keeps the indices of the later
  // fields valid, and a restore makes the same number of reads.
  EXPECT_EQ(image.fields[kInstanceField], "");
  EXPECT_EQ(image.fields[kRecordField], "");
  EXPECT_EQ(image.fields[kHostTextField], "");
  TestFramework restored;
  EXPECT_EQ(Restore(restored, image).status, 0);
  EXPECT_EQ(restored.ctx()->instanceCount, 0);
  // The expectations inside StartSaved are the check: a framework restored from an empty image
  // must still load and start an application.
  StartSaved(restored, kStateApp);
}

TEST(StateImage, PositionsAreWhereTheHeaderAndTheInterpreterFieldsBegin) {
  TestFramework fw;
  StartSaved(fw, kStateApp);
  Image image;
  // Three fields already present make Position answer 3 when the save begins. The trailer must
  // then hold 3, and the interpreter's trailer 3 + 2 = 5; the latter stands at index 3 + 9 = 12.
  image.fields.assign(3, "x");  // fields of something written before
  ASSERT_EQ(SaveStateImage(fw.holder(), 0, "", 0, true, &Keep, &Position, &image), 0);
  int32_t trailer = 0, engineTrailer = 0;
  std::memcpy(&trailer, image.fields.back().data(), 4);
  std::memcpy(&engineTrailer, image.fields[3 + kEngineTrailerField].data(), 4);
  EXPECT_EQ(trailer, 3);
  EXPECT_EQ(engineTrailer, 3 + kEngineHeaderField);
  // Without a position callback both are -1.
  Image plain;
  ASSERT_EQ(SaveStateImage(fw.holder(), 0, "", 0, true, &Keep, nullptr, &plain), 0);
  std::memcpy(&trailer, plain.fields.back().data(), 4);
  EXPECT_EQ(trailer, -1);
}

TEST(StateImage, ASaveRunsBeforedumpRedrawsAsksTheSizeCollapsesWritesThenRunsRestore) {
  const std::string text = std::string(kStateApp) +
                           "beforedump py = dumping(py)\n"
                           "functions\n{@\nfunction y = dumping(y)\n  fprintf('beforedump\\n'); y = y + 1;\n@}\n";
  TestFramework fw;
  const int32_t id = StartSaved(fw, text.c_str());
  ASSERT_EQ(HandleKeyDown(fw.holder(), id, kKeyRight), 0);
  // There must be something to undo before the save, or the check that the history is gone
  // afterwards would pass without any collapse.
  ASSERT_TRUE(CanUndo(fw.ctx(), id));
  fw.clearOutput();
  struct Watch {
    Image image;
    TestFramework* fw;
    std::string outAtFirstWrite;
  } watch{{}, &fw, {}};
  // The lambda captures nothing, because it has to convert to a plain function pointer; everything
  // it needs comes through user. Only the first call finds the fields empty, so the output is
  // noted once, before any byte is written. Keep must get the inner image, not the Watch.
  auto write = [](const void* data, int length, void* user) {
    auto* w = static_cast<Watch*>(user);
    if (w->image.fields.empty()) w->outAtFirstWrite = w->fw->out();
    return Keep(data, length, &w->image);
  };
  ASSERT_EQ(SaveStateImage(fw.holder(), 0, "", 0, true, write, nullptr, &watch), 0);
  EXPECT_EQ(watch.outAtFirstWrite, "beforedump\ndraw 2 3\n");
  // py goes from 2 to 3 in the beforedump handler, which the first redraw already shows; px is 2
  // from the key. The restore handler's line comes only after the writes, followed by the redraw
  // it causes.
  EXPECT_EQ(fw.out(), "beforedump\ndraw 2 3\nrestore 2\ndraw 2 3\n");
  EXPECT_FALSE(CanUndo(fw.ctx(), id));
  const InstanceRecord* record = FindInstanceRecord(fw.ctx(), id);
  EXPECT_EQ(record->requestedWindowSize[0], 560);
  EXPECT_EQ(record->requestedWindowSize[1], 420);

  // Without a writer only the preparation runs.
  fw.clearOutput();
  // The preparation is not free of effects: beforedump runs again and py goes from 3 to 4. No
  // restore line follows, as nothing was written.
  EXPECT_EQ(SaveStateImage(fw.holder(), 0, "", 0, false, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(fw.out(), "beforedump\ndraw 2 4\n");
}

TEST(StateImage, AFailingBeforedumpDoesNotStopTheSaveAndAFailingWriteAnswers303) {
  const std::string text = std::string(kStateApp) + "beforedump py = nosuchfunction(py)\n";
  TestFramework fw;
  StartSaved(fw, text.c_str());
  Image image;
  EXPECT_EQ(SaveStateImage(fw.holder(), 0, "", 0, true, &Keep, nullptr, &image), 0);
  EXPECT_EQ(image.fields.size(), size_t{kFieldCount});
  // Covers the first and last write and some in each part between, the interpreter's own fields
  // included, since each write's answer has to be passed on. Every round starts with a fresh
  // image, as failAt counts the fields kept.
  for (int failAt : {0, 1, 2, 5, int{kPlotField}, int{kStoreHeapField}, int{kTrailerField}}) {
    Image failing;
    failing.failAt = failAt;
    EXPECT_EQ(SaveStateImage(fw.holder(), 0, "", 0, true, &Keep, nullptr, &failing), kReadWriteError) << failAt;
  }
  // Writing works here and only the position cannot be had; the save must answer with the same
  // status as for a failed write.
  auto failingPosition = [](int, int64_t*, void*) { return false; };
  Image unused;
  EXPECT_EQ(SaveStateImage(fw.holder(), 0, "", 0, true, &Keep, failingPosition, &unused), kReadWriteError);
}

// The extension loader of the tests: the names it was called with.
int RecordExtensionName(FrameworkContext*, const char* name, int32_t length, void* names) {
  static_cast<std::vector<std::string>*>(names)->emplace_back(name, size_t(length));
  return 0;
}

TEST(StateImage, TheExtensionListNamesEachExtensionOfEveryApplicationOnce) {
  std::vector<std::string> loaded;
  TestFramework fw(0, false);
  StartSaved(fw, "extension \"a\"\nextension \"b\"\nvariable x\ninit x = 1\n", &RecordExtensionName,
             &loaded);
  StartSaved(fw, "extension \"b\"\nvariable x\ninit x = 1\n", &RecordExtensionName, &loaded);
  Image image = Save(fw);
  // One field more than kFieldCount, because the list is a field of its own. Extension b is used
  // by both applications but listed once.
  ASSERT_EQ(image.fields.size(), size_t{kFieldCount} + 1);
  EXPECT_EQ(image.fields[2], "a;b;");

  std::vector<std::string> calls;
  TestFramework restored(0, false);
  EXPECT_EQ(Restore(restored, image, &RecordExtensionName, &calls).status, 0) << restored.err();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

  // One name without its ";" is one call with the whole list.
  image.fields[1] = std::string("\x01\x00\x00\x00", 4);
  image.fields[2] = "a";
  calls.clear();
  TestFramework one(0, false);
  EXPECT_EQ(Restore(one, image, &RecordExtensionName, &calls).status, 0);
  EXPECT_EQ(calls, std::vector<std::string>{"a"});

  // Without a loader the image is refused before anything changes.
  TestFramework none(0, false);
  const int32_t kept = StartSaved(none, kStateApp);
  none.clearOutput();
  EXPECT_EQ(Restore(none, image).status, kIllegal);
  // Unlike the corrupted images below, which are refused with the framework left empty, this
  // refusal comes so early that the running application stays as it was.
  EXPECT_EQ(Ids(none), std::vector<int32_t>{kept});
  EXPECT_EQ(none.out(), "");
}

// A corruption of a sound image and the status that refuses it.
struct Corruption {
  const char* what;
  // Changes a copy of the sound image in place and should break one thing only, so that the status
  // can be put down to it.
  std::function<void(Image&)> apply;
  int status;
};

void EditHeader(Image& image, const std::function<void(StateImageHeader&)>& edit) {
  StateImageHeader h = image.Header();
  edit(h);
  image.SetHeader(h);
}

// The first record of the kind in the record field; its word position.
size_t FindRecord(Image& image, int32_t kind) {
  const std::string& words = image.fields[kRecordField];
  const auto* w = reinterpret_cast<const int32_t*>(words.data());
  // Word 0 of a record is its kind and word 1 its size in words, the two included: a record at 0
  // of size 10 puts the next at 10. A size of 0 would keep the loop in place, so call this only
  // while the record sizes are still intact.
  for (size_t p = 0; p < words.size() / 4; p += size_t(w[p + 1]))
    if (w[p] == kind) return p;
  ADD_FAILURE() << "no record of kind " << kind;
  return 0;
}

// The word where the image of the compiled code of the first handler of
// the kind begins: after the record's kind and size, the payload's counts
// and IDs (a kind whose payload comes first: init, restore, draw).
size_t HandlerCode(Image& image, int32_t kind) {
  const size_t p = FindRecord(image, kind);
  const int32_t* w = image.At<int32_t>(kRecordField, 0);
  // Kind, size and the two counts take four words and the IDs one each. Counts of 2 and 0
  // therefore put the code at p + 6.
  return p + 4 + size_t(w[p + 2]) + size_t(w[p + 3]);
}

// The code words of that handler: its length word, then the code.
int16_t* HandlerCodeWords(Image& image, int32_t kind) {
  // HandlerCode counts 32-bit words, At wants bytes, hence the factor 4. The code's 16-bit words
  // begin right behind the ValueImage.
  return image.At<int16_t>(kRecordField, 4 * HandlerCode(image, kind) + sizeof(ValueImage));
}

// The image of the first stored real scalar in the saved store's heap: its
// blocks, each a header of two words and its cells, one after another.
ValueImage* FirstStoredScalar(Image& image) {
  std::string& heap = image.fields.at(kStoreHeapField);
  for (size_t at = 0; at + sizeof(StoreBlockHeader) <= heap.size();) {
    StoreBlockHeader block;
    std::memcpy(&block, heap.data() + at, sizeof block);
    auto* value = reinterpret_cast<ValueImage*>(heap.data() + at + sizeof block);
    // The block's own count and cells are tested first, so that the value behind the header is not
    // read for an unused or too small block.
    if (block.count >= 1 && block.cells >= 3 && value->flags == VAL_REAL && value->size == 1 && value->aux == 1)
      return value;
    // A cell is 8 bytes: a block of 3 cells is passed over by its header and 24 bytes.
    at += sizeof block + 8 * size_t(block.cells);
  }
  ADD_FAILURE() << "no stored scalar";
  // Gives the caller something it may write to after the failure is recorded, in place of a null
  // pointer it would dereference.
  static ValueImage none;
  return &none;
}

TEST(StateImage, EachCorruptionIsRefusedAndLeavesAnEmptyFrameworkThatLoadsApplications) {
  // Wraps an edit of the header as a change to an image. The edit is captured by value, since the
  // returned function is called long after this argument is gone.
  const auto header = [](std::function<void(StateImageHeader&)> edit) {
    return [edit](Image& image) { EditHeader(image, edit); };
  };
  // Entries that leave out the header or the list length expect kEndOfFile; all others have the
  // data but contradict it and expect kInit. Edits that shift a count by a little test the
  // comparison with the rest of the image, large ones such as 1 << 20 the sums and bounds.
  const std::vector<Corruption> corruptions = {
      {"no header", [](Image& i) { i.fields.clear(); }, kEndOfFile},
      {"no extension list length", [](Image& i) { i.fields.resize(1); }, kEndOfFile},
      {"a negative instance count", header([](auto& h) { h.instanceCount = -1; }), kInit},
      {"plot bytes below the header slots", header([](auto& h) { h.plotBytes = 16; }), kInit},
      {"plot bytes not whole slots", header([](auto& h) { h.plotBytes += 4; }), kInit},
      {"instance records beyond 32 bits", header([](auto& h) { h.instanceCount = 1 << 20; }), kInit},
      {"record words beyond 32 bits", header([](auto& h) { h.recordWords = 1 << 30; }), kInit},
      {"name bytes not whole slots", header([](auto& h) { h.nameTableBytes += 1; }), kInit},
      {"a store head below its header", header([](auto& h) { h.storeHeadBytes = 24; }), kInit},
      {"a store head not whole words", header([](auto& h) { h.storeHeadBytes += 2; }), kInit},
      {"store entries other than instances", header([](auto& h) { h.storeEntries += 1; }), kInit},
      {"a host text past its bound", header([](auto& h) { h.hostTextBytes = kLongestHostText + 1; }), kInit},
      {"a current instance past the next ID", header([](auto& h) { h.currentInstance = h.nextInstanceId; }), kInit},
      {"an unknown interaction mode", header([](auto& h) { h.interactionMode = 9; }), kInit},
      {"a sandbox flag of 2", header([](auto& h) { h.defaultSandbox = 2; }), kInit},
      {"other tables", header([](auto& h) { h.tablesFingerprint[0] ^= 1; }), kInit},
      {"a negative list length", [](Image& i) { *i.At<int32_t>(kListLengthField, 0) = -1; }, kInit},
      {"a list past its limit", [](Image& i) { *i.At<int32_t>(kListLengthField, 0) = kLongestExtensionList + 1; },
       kInit},
      {"an interpreter header of negative words", [](Image& i) { *i.At<int32_t>(kEngineHeaderField, 0) = -1; },
       kInit},
      {"a used plot block of NaN size",
       [](Image& i) { *i.At<double>(kPlotField, 8) = std::nan(""); }, kInit},
      {"a plot block running past the saved slots",
       [](Image& i) { *i.At<double>(kPlotField, 8) = 1e6; }, kInit},
      {"an instance ID at the next ID",
       [](Image& i) { i.At<InstanceRecord>(kInstanceField, 0)->id = i.Header().nextInstanceId; }, kInit},
      {"a grid of 30 subplots", [](Image& i) {
         // 6 rows by 5 columns give the 30; both are set, as the grid is judged by the two
         // together.
         i.At<InstanceRecord>(kInstanceField, 0)->rows = 6;
         i.At<InstanceRecord>(kInstanceField, 0)->columns = 5;
       }, kInit},
      {"a plot reference outside the records",
       [](Image& i) { i.At<InstanceRecord>(kInstanceField, 0)->subplots[0].plot = 1 << 20; }, kInit},
      {"a handler being compiled past the records",
       [](Image& i) { i.At<InstanceRecord>(kInstanceField, 0)->handlerPayload = i.Header().recordWords + 1; },
       kInit},
      {"a record of one word", [](Image& i) { i.At<int32_t>(kRecordField, 0)[1] = 1; }, kInit},
      {"a record running past the words", [](Image& i) { i.At<int32_t>(kRecordField, 0)[1] = 1 << 20; }, kInit},
      {"a store entry of another instance",
       [](Image& i) { i.At<StoreEntryHead>(kStoreHeadField, sizeof(StoreHeader))->instanceId = 9; }, kInit},
      {"a header of another instance",
       [](Image& i) { i.At<int32_t>(kRecordField, 0)[2] = 77; }, kInit},
      {"a handler's counts outside its record",
       [](Image& i) { i.At<int32_t>(kRecordField, 0)[FindRecord(i, kRecordInit) + 2] = 1 << 20; }, kInit},
      {"a handler's code claiming more than its record",
       [](Image& i) { i.At<ValueImage>(kRecordField, 4 * HandlerCode(i, kRecordInit))->size += 1 << 16; }, kInit},
      {"a handler's code that is no inline function",
       [](Image& i) { i.At<ValueImage>(kRecordField, 4 * HandlerCode(i, kRecordDraw))->aux = BLOB_FUNCREF; }, kInit},
      {"a handler's code longer than its value",
       [](Image& i) { HandlerCodeWords(i, kRecordDraw)[0] += 64; }, kInit},
      {"a handler's first instruction of no known opcode",
       [](Image& i) {
         // Steps over the length word, so that code[0] is the first word of the code's header.
         // HeaderWordsOf then gives the index of the first instruction behind that header.
         int16_t* code = HandlerCodeWords(i, kRecordInit) + 1;
         code[HeaderWordsOf(code)] = INT16_MAX;
       },
       kInit},
      {"a handler's code header of negative inputs",
       [](Image& i) { HandlerCodeWords(i, kRecordRestore)[1 + kHeaderInputCount] = -1; }, kInit},
      {"a draw handler inside its record",
       [](Image& i) { i.At<InstanceRecord>(kInstanceField, 0)->subplots[0].drawHandler += 1; }, kInit},
      {"a name count other than the saved bytes", [](Image& i) { i.At<int32_t>(kNameField, 0)[1] += 1; }, kInit},
      {"a store of another history depth", [](Image& i) { i.At<StoreHeader>(kStoreHeadField, 0)->depth = 3; },
       kInit},
      {"a store entry of too many variables",
       [](Image& i) {
         // The first entry follows the store's header directly in the same field, hence the
         // offset.
         i.At<StoreEntryHead>(kStoreHeadField, sizeof(StoreHeader))->variableCount = 1 << 20;
       },
       kInit},
      // The draw handler would join it as a row of 145 elements.
      {"a stored value of one unit and 145 columns", [](Image& i) { FirstStoredScalar(i)->aux = 145; }, kInit},
      {"a stored value of a negative size", [](Image& i) { FirstStoredScalar(i)->size = -1; }, kInit},
      {"a stored value of an unknown kind", [](Image& i) { FirstStoredScalar(i)->flags = 99; }, kInit},
      {"a plot field one byte short", [](Image& i) { i.fields[kPlotField].pop_back(); }, kInit},
      {"a record field of one word more", [](Image& i) { i.fields[kRecordField] += "xxxx"; }, kInit},
  };
  TestFramework source;
  StartSaved(source, kStateApp);
  // One save serves every row and is never changed; each row works on its own copy, so corruptions
  // cannot add up.
  const Image sound = Save(source);
  for (const Corruption& c : corruptions) {
    Image image = sound;
    c.apply(image);
    TestFramework fw;
    fw.clearOutput();
    EXPECT_EQ(Restore(fw, image).status, c.status) << c.what;
    // Nothing of it stays, and no handler of it ran.
    EXPECT_EQ(fw.ctx()->instanceCount, 0) << c.what;
    EXPECT_EQ(fw.ctx()->recordWords, 0) << c.what;
    EXPECT_EQ(fw.out(), "") << c.what;
    EXPECT_TRUE(CheckVariableStore(FrameworkVariableStore(fw.ctx()))) << c.what;
    // A load into it works.
    StartSaved(fw, kStateApp);
    // The same output as in a new framework: init sets 1 and 2 and the draw shows them. Leftovers
    // of the refused image would show up here or in the checks within StartSaved.
    EXPECT_EQ(fw.out(), "init\ndraw 1 2\n") << c.what;
  }
  // A stream that ends at any field: 306 while the header, the list or
  // the interpreter's header are missing, 600 for any later field; the
  // trailer is not read.
  for (size_t k = 0; k < kFieldCount; ++k) {
    Image image = sound;
    // Keeps fields 0 to k - 1. With k = 2 the interpreter's header is the first one missing and
    // the answer is 306, with k = 3 it is 600, and with k = 17 only the trailer is missing and the
    // restore succeeds.
    image.fields.resize(k);
    TestFramework fw;
    const int expected = k == kTrailerField ? 0 : k <= kEngineHeaderField ? kEndOfFile : kInit;
    EXPECT_EQ(Restore(fw, image).status, expected) << "ends before field " << k;
    StartSaved(fw, kStateApp);
  }
}

// The image in a file after other bytes, read through the image stream.
TEST(StateImage, AnImageAppendedToAFileIsFoundByItsLastFourBytes) {
  TestFramework fw;
  StartSaved(fw, kStateApp);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fputs("runtime bytes", file);
  ASSERT_EQ(SaveStateImage(fw.holder(), 4 << 20, "About it", 8, true, &WriteImageField, &SeekImageStream, file), 0);
  // A stream open for both writing and reading must be flushed or repositioned before a read
  // follows a write.
  std::fflush(file);
  int64_t offset = 0;
  ASSERT_TRUE(FindAppendedImage(file, &offset));
  // "runtime bytes" is 13 characters long, so the image begins at byte 13. Here positions are
  // bytes of the file and not field indices.
  EXPECT_EQ(offset, 13);

  TestFramework restored;
  EngineHost& host = restored.host();
  // Read before the restore, which may lower it: the host ends with the smaller of its own limit
  // and the 4 << 20 in the image.
  const int64_t ownMax = host.memMax();
  // The offset is not passed on; the restore gets only the stream, as the search above left it.
  ASSERT_EQ(host.RestoreImage(&ReadImageField, &SeekImageStream, file), 0) << restored.err();
  EXPECT_EQ(host.memMax(), std::min<int64_t>(ownMax, 4 << 20));
  EXPECT_EQ(host.aboutText(), "About it");
  // Title, about text and version, each closed by a newline. Title and version come from the
  // application's text, the middle line from the save.
  EXPECT_EQ(host.applicationText(), "Saved\nAbout it\n1.2\n");
  EXPECT_EQ(RedrawnDump(restored), RedrawnDump(fw));

  // A file whose last bytes point nowhere has no image.
  std::FILE* other = std::tmpfile();
  std::fputs("abc\xff\xff\x00\x00", other);
  EXPECT_FALSE(FindAppendedImage(other, &offset));
  std::fclose(other);
  std::fclose(file);
}

// A listed extension that cannot be loaded (here: no loader at all) refuses
// the image at once: code compiled behind its table would call other
// records.
TEST(StateImage, TheHostRecordsTheListedExtensionsAndKeepsItsTablesWhenTheyAreMissing) {
  std::vector<std::string> names;
  TestFramework fw;
  StartSaved(fw, "extension \"plotting\"\nextension \"solver\"\nvariable x\ninit x = 1\n",
             &RecordExtensionName, &names);
  std::FILE* file = std::tmpfile();
  ASSERT_EQ(SaveStateImage(fw.holder(), 4 << 20, "", 0, true, &WriteImageField, &SeekImageStream, file), 0);
  // The image begins at byte 0 of this file, and the save left the stream at its end.
  std::rewind(file);
  TestFramework restored;
  // Counted before the restore, so that a table left behind by the refused image would show as a
  // difference.
  const int tables = ExtensionTableCount(FrameworkInterp(restored.ctx()));
  EXPECT_EQ(restored.host().RestoreImage(&ReadImageField, &SeekImageStream, file), kInit);
  // The list names plotting and then solver. Only the first is recorded, because the restore stops
  // at the first extension that fails to load and does not ask for the next.
  EXPECT_EQ(restored.host().listedExtensions(), std::vector<std::string>{"plotting"});
  EXPECT_EQ(ExtensionTableCount(FrameworkInterp(restored.ctx())), tables);
  EXPECT_EQ(restored.ctx()->instanceCount, 0);
  std::fclose(file);
}

}  // namespace
}  // namespace oxe
