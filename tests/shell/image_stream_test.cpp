// The byte form of image fields in a file: raw up to 8 bytes, a count and
// a zlib stream beyond, and what the reader refuses.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/host/image_stream.h"

namespace oxe {
namespace {

// Round-trips fields through WriteImageField and ReadImageField on temporary files, then gives the
// reader hand-built streams, whole, cut or of the wrong length, and checks which it takes. The
// last test finds an image by the offset in a file's last four bytes, after which positions are
// read within the same file. The helpers leave a file rewound, because reads go on from wherever
// the file stands.
std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
  std::rewind(file);
  return bytes;
}

// A file holding the bytes, read from its start.
std::FILE* FileOf(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

// A count and a zlib stream of the text.
std::string Compressed(const std::string& text) {
  // compressBound gives the worst case to reserve; compress then replaces size with the length it
  // really wrote.
  uLongf size = compressBound(uLong(text.size()));
  std::string out(4 + size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data() + 4), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
  // Taken only after compress has run, since before that size still holds the bound.
  const uint32_t count = uint32_t(size);
  std::memcpy(out.data(), &count, 4);
  out.resize(4 + size);
  return out;
}

// The sizes 0, 8, 9 and 100000 stand on both sides of the limit: 8 bytes are stored as they are, 9
// already get a count.
TEST(ImageStream, FieldsOfUpToEightBytesAreRawAndLongerOnesCompressed) {
  const std::string eight = "12345678", nine = "123456789";
  for (const std::string& field : {std::string(), eight, nine, std::string(100000, 'z')}) {
    std::FILE* file = std::tmpfile();
    ASSERT_TRUE(WriteImageField(field.data(), int(field.size()), file));
    const std::string bytes = Contents(file);
    if (field.size() <= 8) {
      EXPECT_EQ(bytes, field);
    } else {
      uint32_t count = 0;
      std::memcpy(&count, bytes.data(), 4);
      // The count covers the zlib stream alone, not its own four bytes.
      EXPECT_EQ(count + 4, bytes.size());
    }
    std::string back(field.size(), '\0');
    EXPECT_TRUE(ReadImageField(back.data(), int(back.size()), file));
    EXPECT_EQ(back, field);
    std::fclose(file);
  }
}

TEST(ImageStream, AStreamInflatingToAnyOtherLengthOrCutShortIsRefused) {
  const std::string text = "a field of some length";
  const int n = int(text.size());
  std::string out(text.size() + 1, '\0');
  // The text has 22 bytes and the reader asks for 22 each time. A cut to 10 bytes leaves the count
  // and 6 bytes of stream; a cut to 3 leaves no whole count.
  struct Case {
    const char* what;
    std::string bytes;
    bool read;
  } cases[] = {
      {"exactly n", Compressed(text), true},
      {"n - 1", Compressed(text.substr(1)), false},
      {"n + 1", Compressed(text + "!"), false},
      {"cut inside the stream", Compressed(text).substr(0, 10), false},
      {"cut inside the count", Compressed(text).substr(0, 3), false},
      {"a count past zlib's bound", std::string("\xff\xff\xff\x7f", 4) + "x", false},
      {"a count of 0", std::string(4, '\0'), false},
      {"no zlib stream", std::string("\x05\x00\x00\x00", 4) + "hello", false},
  };
  for (const Case& c : cases) {
    std::FILE* file = FileOf(c.bytes);
    EXPECT_EQ(ReadImageField(out.data(), n, file), c.read) << c.what;
    std::fclose(file);
  }
  std::FILE* shortRaw = FileOf("1234567");
  EXPECT_FALSE(ReadImageField(out.data(), 8, shortRaw));
  std::fclose(shortRaw);
}

TEST(ImageStream, PositionsAreFileOffsetsAndAnImageIsFoundByTheLastFourBytes) {
  // The offset 2 is stored low byte first and points at the 'o' of "program".
  std::FILE* file = FileOf(std::string("program") + std::string("\x02\x00\x00\x00", 4));
  int64_t position = -1;
  ASSERT_TRUE(SeekImageStream(0, &position, file));
  EXPECT_EQ(position, 0);
  int64_t offset = 0;
  ASSERT_TRUE(FindAppendedImage(file, &offset));
  EXPECT_EQ(offset, 2);
  ASSERT_TRUE(SeekImageStream(0, &position, file));
  EXPECT_EQ(position, 2);
  char c = 0;
  ASSERT_TRUE(ReadImageField(&c, 1, file));
  EXPECT_EQ(c, 'o');
  // With 1 the call goes back to the position that the call with 0 stored, so the same 'o' is read
  // twice.
  ASSERT_TRUE(SeekImageStream(1, &position, file));
  ASSERT_TRUE(ReadImageField(&c, 1, file));
  EXPECT_EQ(c, 'o');
  std::fclose(file);
  // "abc" is too short to hold an offset; in the other file offset 3 is where the offset itself
  // begins, so no image lies before it.
  for (const std::string& bytes : {std::string("abc"), std::string("abc\x03\x00\x00\x00", 7)}) {
    std::FILE* none = FileOf(bytes);
    EXPECT_FALSE(FindAppendedImage(none, &offset)) << bytes.size();
    std::fclose(none);
  }
}

}  // namespace
}  // namespace oxe
