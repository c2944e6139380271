/*
 * Checks how a parameter set stores, prints, saves and reloads its entries, and how list files of
 * names are read. The tests fill a set by hand or from a temporary file, then look at it through
 * the getters and the entry count. Console text is captured around calls that print, and several
 * tests compare it exactly, so a changed message fails them too. File tests also feed in blank,
 * overlong and incomplete lines, and paths that are no regular file.
 */
#include <regdesc/support/params.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

using test::TempFile;

TEST(ParamsPut, NumericEntry) {
  Params params;
  params.put("scale.int", 3.0);
  EXPECT_EQ(params.getValue("scale.int"), 3.0);
  EXPECT_STREQ(params.getString("scale.int"), "null");
  params.put("scale.int", 4.0);
  EXPECT_EQ(params.getValue("scale.int"), 4.0);
  EXPECT_EQ(params.getSize(), 1);
}

TEST(ParamsPut, TextEntryIsReplacedInPlace) {
  Params params;
  params.put("name.char", "first");
  EXPECT_EQ(params.getValue("name.char"), 0.0);
  EXPECT_STREQ(params.getString("name.char"), "first");
  params.put("name.char", "second");
  EXPECT_STREQ(params.getString("name.char"), "second");
  EXPECT_EQ(params.getSize(), 1);
}

// A numeric entry has no text buffer of its own: a text put gives it one and leaves the
// shared "null" of the other numeric entries alone.
TEST(ParamsPut, TextOnNumericEntryGetsItsOwnBuffer) {
  Params params;
  params.put("a.int", 1.0);
  params.put("b.int", 2.0);
  params.put("a.int", "text");
  EXPECT_STREQ(params.getString("a.int"), "text");
  EXPECT_EQ(params.getValue("a.int"), 1.0);
  EXPECT_STREQ(params.getString("b.int"), "null");
}

// The first 511 characters of the key are all k, so its ".int" ending is cut off. The second put
// and both lookups must still meet the one stored entry, which needs a key to be cut the same way
// for the search as for storing.
TEST(ParamsPut, LongKeysAndTextsAreCutTo511Characters) {
  Params params;
  const std::string key = std::string(600, 'k') + ".int";
  params.put(key.c_str(), 5.0);
  params.put(key.c_str(), 6.0);
  EXPECT_EQ(params.getSize(), 1);
  EXPECT_EQ(params.getValue(key.c_str()), 6.0);
  EXPECT_EQ(params.getValue(key.substr(0, 511).c_str()), 6.0);
  const std::string text(700, 't');
  params.put("long.char", text.c_str());
  EXPECT_EQ(std::string(params.getString("long.char")), text.substr(0, 511));
}

TEST(ParamsGet, MissingKeyIsReported) {
  Params params;
  testing::internal::CaptureStdout();
  EXPECT_EQ(params.getValue("absent.int"), 0.0);
  EXPECT_EQ(params.getString("absent.char"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "absent.int not found in params \nabsent.char not found in params \n");
}

// The keys cover each form of output: 3 becomes 3.000000 and 0.1234567 rounds to 0.123457, the
// text is written as it stands, and the numbers 5 and 6 of the last two keys do not reach the
// file.
TEST(ParamsSave, FileFormatAndConsoleLine) {
  Params params;
  params.put("count.int", 3.0);
  params.put("ratio.float", 0.1234567);
  params.put("label.char", "hello world");
  params.put("other.kind", 5.0);
  params.put("nodot", 6.0);
  TempFile file;
  testing::internal::CaptureStdout();
  params.save(file.path());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Saving parameters in " + std::string(file.path()) + " ...done\n");
  EXPECT_EQ(file.contents(),
            "count.int\n3.000000\nratio.float\n0.123457\nlabel.char\nhello world\n"
            "other.kind\nnodot\n");
}

TEST(ParamsLoad, ReadsBackWhatSaveWrote) {
  Params saved;
  saved.put("count.int", 3.0);
  saved.put("other.kind", 5.0);
  saved.put("ratio.float", 0.1234567);
  saved.put("label.char", "hello world");
  TempFile file;
  // One capture spans both save and load, so the loading message is searched for within the
  // console text.
  testing::internal::CaptureStdout();
  saved.save(file.path());
  Params loaded;
  loaded.load(file.path());
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Loading parameters from " + std::string(file.path()) + " ...done\n"), std::string::npos);
  EXPECT_EQ(loaded.getValue("count.int"), 3.0);
  // The file holds six decimals, so the digits beyond them are lost on the way back.
  EXPECT_EQ(loaded.getValue("ratio.float"), 0.123457);
  EXPECT_STREQ(loaded.getString("label.char"), "hello world");
  // "other.kind" had no value line; the key after it is still read.
  EXPECT_EQ(loaded.getSize(), 3);
}

TEST(ParamsLoad, UpdatesExistingEntriesAndSkipsBlankLines) {
  // The blank line between size.int and its number is passed over, and 12 is taken from the start
  // of its line while the words after it are ignored.
  TempFile file("\nsize.int\n\n  12 trailing words\n\nname.char\nsome text\n\n");
  Params params;
  params.put("size.int", 1.0);
  testing::internal::CaptureStdout();
  params.load(file.path());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(params.getValue("size.int"), 12.0);
  EXPECT_STREQ(params.getString("name.char"), "some text");
  EXPECT_EQ(params.getSize(), 2);
}

// Whatever the lines hold, load ends at the end of the file with what it could read.
TEST(ParamsLoad, UnreadableLinesAreSkipped) {
  // As a key, this line loses its ".int" to the cut, so it is skipped for want of a dot, and so is
  // the 8 after it. As the text of w.char it is cut but kept.
  const std::string longLine(2000, 'z');
  const struct {
    const char* name;
    std::string contents;
    // y.int counts in each case; only long_value_line adds a second entry. A key whose value is
    // missing at the end of the file leaves nothing behind.
    int expectedSize;
  } cases[] = {
      {"value_not_a_number", "x.int\nabc\ny.int\n7\n", 1},
      {"value_missing_at_end", "y.int\n7\nx.int\n", 1},
      {"long_line_loses_its_dot", "y.int\n7\n" + longLine + ".int\n8\n", 1},
      {"long_value_line", "y.int\n7\nw.char\n" + longLine + "\n", 2},
      {"text_missing_at_end", "y.int\n7\nw.char", 1},
      {"sign_without_digits", "x.int\n-\ny.int\n7\n", 1},
      {"no_newline_at_end", "y.int\n7", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file(c.contents);
    Params params;
    testing::internal::CaptureStdout();
    params.load(file.path());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading parameters from " + std::string(file.path()) + " ...done\n");
    EXPECT_EQ(params.getSize(), c.expectedSize);
    EXPECT_EQ(params.getValue("y.int"), 7.0);
  }
}

TEST(ParamsLoad, MissingFileLeavesTheSetUnchanged) {
  // A folder opens as a stream but is not a file either.
  for (const std::string& path : {testing::TempDir() + "no_such_dir/params.txt", testing::TempDir()}) {
    SCOPED_TRACE(path);
    Params params;
    params.put("a.int", 1.0);
    testing::internal::CaptureStdout();
    params.load(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading parameters from " + path + " ...no file " + path + "\n");
    EXPECT_EQ(params.getSize(), 1);
  }
}

TEST(LoadFileNames, SkipsEmptyLinesAndCountsTheWholeList) {
  TempFile file("first.png\n\nsecond.png\n" + std::string(600, 'n') + "\n");
  Params params;
  // The list starts with one buffer, so three names read bring it to 4, and the message reports
  // that total, not the number added. The buffer comes from new[] so that the last loop can
  // release it like the others.
  std::vector<char*> names = {new char[params_text_capacity]};
  names[0][0] = '\0';
  testing::internal::CaptureStdout();
  params.loadFileNames(file.path(), names);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Loading filenames from " + std::string(file.path()) + "... 4 files done.\n");
  ASSERT_EQ(names.size(), 4u);
  EXPECT_STREQ(names[1], "first.png");
  EXPECT_STREQ(names[2], "second.png");
  EXPECT_EQ(std::string(names[3]), std::string(511, 'n'));
  for (char* name : names) delete[] name;
}

// A line that starts with NUL would read as an empty name; it is skipped like an empty
// line, while a NUL later in a line only ends the name.
TEST(LoadFileNames, SkipsLinesThatStartWithNul) {
  // The length must be given, because a string built from the pointer alone would end at the first
  // NUL. The four lines take 10 + 11 + 2 + 12 = 35 bytes; a changed text needs a new count.
  TempFile file(std::string("first.png\n\0ghost.png\n\0\nsec\0ond.png\n", 35));
  Params params;
  std::vector<char*> names;
  testing::internal::CaptureStdout();
  params.loadFileNames(file.path(), names);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Loading filenames from " + std::string(file.path()) + "... 2 files done.\n");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names[0], "first.png");
  EXPECT_STREQ(names[1], "sec");
  for (char* name : names) delete[] name;
}

TEST(LoadFileNames, MissingFileAddsNothing) {
  for (const std::string& path : {testing::TempDir() + "no_such_dir/list.txt", testing::TempDir()}) {
    SCOPED_TRACE(path);
    Params params;
    std::vector<char*> names;
    testing::internal::CaptureStdout();
    params.loadFileNames(path.c_str(), names);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading filenames from " + path + "... no file " + path + "\n");
    EXPECT_TRUE(names.empty());
  }
}

}  // namespace
}  // namespace regdesc
