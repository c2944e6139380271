// The export and import commands end to end: our files into a COLMAP database or HDF5
// files and back, and the errors they answer with.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

// Every test starts from a disc image, four regions and their SIFT descriptors in disc.sift, with
// the angles in disc.sift.angle. Commands get names relative to the test's folder; the checks open
// the same files through path().
class ExchangeCommands : public ToolFolderTest {
 protected:
  void SetUp() override {
    // The base class goes first, as the files below are written into the folder it prepares.
    ToolFolderTest::SetUp();
    writeDiscImage("disc.pgm", 64, 56);
    // A header of two lines, then x, y and the ellipse terms a, b, c per region. Each has a * c >
    // b * b, as a proper ellipse needs: 0.04 * 0.02 = 0.0008 against 0.0001 in the first. The
    // third has a centre between pixels.
    writeText("disc.regions", "1\n4\n20 18 0.04 0.01 0.02\n30 30 0.0625 0 0.0625\n12.5 40.25 0.1 -0.02 0.05\n"
                              "44 20 0.03 0 0.09\n");
    const ToolRun described = run({"--quiet", "--descriptor", "sift", "2", "disc.pgm", "disc.regions", "disc.sift"});
    // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
    // disc.sift.
    ASSERT_EQ(described.status, 0) << described.err;
  }
  // The numbers of a file, in order.
  std::vector<double> numbers(const std::string& name) const {
    std::istringstream in(readFile(path(name)));
    std::vector<double> values;
    // Stops at the first word that is not a number as well as at the end, so callers compare the
    // sizes before the values.
    for (double v = 0; in >> v;) values.push_back(v);
    return values;
  }
};

// The HDF5 files keep our numbers: the descriptor file comes back byte for byte, the
// angles exactly.
TEST_F(ExchangeCommands, H5RoundTripGivesTheSameFile) {
  // The same image and regions described again, to serve as the second image of the pair.
  ASSERT_EQ(run({"--quiet", "--descriptor", "sift", "2", "disc.pgm", "disc.regions", "copy.sift"}).status, 0);
  // Two matches; the region indices go from 0 to 3, which is as far as four regions reach.
  writeText("m.matches", "2\n0 1 10 20\n3 0 5 -1\n");
  const ToolRun exported = run({"export", "h5", "--match-file", "matches.h5", "--matches", "a.pgm", "b.pgm",
                                "m.matches", "features.h5", ".", "a.pgm", "disc.sift", "b.pgm", "copy.sift"});
  // The images are named relative to the folder: a.pgm does not exist.
  EXPECT_EQ(exported.status, 1);
  EXPECT_NE(exported.err.find("cannot read image ./a.pgm"), std::string::npos) << exported.err;
  // The failed export must leave no file behind. The same command is then repeated with the images
  // in place, so only their absence can explain the first result.
  EXPECT_FALSE(fileExists(path("features.h5")));
  std::filesystem::copy_file(path("disc.pgm"), path("a.pgm"));
  std::filesystem::copy_file(path("disc.pgm"), path("b.pgm"));
  const ToolRun again = run({"export", "h5", "--match-file", "matches.h5", "--matches", "a.pgm", "b.pgm", "m.matches",
                             "features.h5", ".", "a.pgm", "disc.sift", "b.pgm", "copy.sift"});
  ASSERT_EQ(again.status, 0) << again.err;
  // Lines less the two of the header are the records of one image, and both images have the same
  // ones: with four records, 2 * (6 - 2) = 8 regions.
  EXPECT_EQ(again.out, "2 images, " + std::to_string(2 * (lines(readFile(path("disc.sift"))).size() - 2)) +
                           " regions, 1 pairs of matches\n");
  EXPECT_TRUE(fileExists(path("matches.h5")));
  const ToolRun imported = run({"import", "h5", "features.h5", "back"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(readFile(path("back/a.pgm.desc")), readFile(path("disc.sift")));
  std::vector<double> angles = numbers("disc.sift.angle"), back = numbers("back/a.pgm.desc.angle");
  ASSERT_EQ(back.size(), angles.size());
  // Each line of an angle file is an angle and a scale, so steps of two visit the angles alone;
  // the scales are only counted, through the size.
  for (std::size_t k = 0; k < angles.size(); k += 2) EXPECT_EQ(back[k], angles[k]) << k;
}

// A COLMAP database keeps the descriptors and the position exactly; the ellipse and the
// angle pass through float frames and come back to float precision.
TEST_F(ExchangeCommands, ColmapRoundTripKeepsDescriptorsAndRegions) {
  // The image name has a folder in it, so the import has to make out/sub as well as out.
  std::filesystem::create_directories(path("images/sub"));
  std::filesystem::copy_file(path("disc.pgm"), path("images/sub/disc.pgm"));
  const ToolRun exported = run({"export", "colmap", "db.db", "images", "sub/disc.pgm", "disc.sift"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const ToolRun imported = run({"import", "colmap", "db.db", "out"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "1 images\n");
  const std::vector<double> original = numbers("disc.sift"), back = numbers("out/sub/disc.pgm.desc");
  ASSERT_EQ(back.size(), original.size());
  // Numbers in one record: five region fields and 128 descriptor values.
  const std::size_t record = 5 + 128;
  for (std::size_t k = 2; k < original.size(); ++k) {
    // Two header numbers come first, so k = 2 is the x of record 0, k = 4 its first ellipse term,
    // k = 7 its first descriptor value and k = 135 the x of record 1.
    const std::size_t field = (k - 2) % record;
    if (field < 2 || field >= 5) {
      EXPECT_EQ(back[k], original[k]) << k;  // position and descriptor values
    } else {
      // The 0.01 keeps the tolerance above zero where a term is 0: it is 1e-7 there and 5e-7 for a
      // term of 0.04.
      EXPECT_NEAR(back[k], original[k], 1e-5 * (std::fabs(original[k]) + 0.01)) << k;  // ellipse
    }
  }
  const std::vector<double> angles = numbers("disc.sift.angle"), backAngles = numbers("out/sub/disc.pgm.desc.angle");
  ASSERT_EQ(backAngles.size(), angles.size());
  // The remainder brings the difference into -pi..pi, so angles just below pi and just above -pi
  // count as close.
  for (std::size_t k = 0; k < angles.size(); k += 2)
    EXPECT_NEAR(std::remainder(backAngles[k] - angles[k], 2 * M_PI), 0.0, 1e-4) << k;
}

TEST_F(ExchangeCommands, ErrorsNameWhatFailed) {
  // These descriptors have fractions, which the float_descriptors case needs in order to be
  // refused by COLMAP's whole-number format.
  ASSERT_EQ(run({"--quiet", "--descriptor", "esift", "0", "disc.pgm", "disc.regions", "disc.esift"}).status, 0);
  // Region 99 does not exist among the four, for the match_beyond_regions case.
  writeText("bad.matches", "1\n0 99 1 2\n");
  struct Case { const char* name; std::vector<std::string> words; std::string error; };
  // Each case is wrong in one respect that its message names. Some also use files that do not
  // exist, such as f.h5 with a radius of 0; the expected message shows that the options are
  // checked before those files are opened.
  const Case cases[] = {
      {"no_format", {"export", "sqlite", "db.db", ".", "disc.pgm", "disc.sift"},
       "error: export needs a format: colmap or h5\n"},
      {"odd_pairs", {"export", "colmap", "db.db", ".", "disc.pgm"},
       "error: expected DATABASE IMAGE_FOLDER and IMAGE DESC pairs after the export options\n"},
      {"float_descriptors", {"export", "colmap", "db.db", ".", "disc.pgm", "disc.esift"},
       "error: db.db: descriptors of disc.pgm are not whole numbers 0..255, as COLMAP stores them\n"},
      {"match_beyond_regions",
       {"export", "colmap", "--matches", "disc.pgm", "disc2.pgm", "bad.matches", "db.db", ".", "disc.pgm", "disc.sift",
        "disc2.pgm", "disc.sift"},
       "error: db.db: match 0 99 of disc.pgm and disc2.pgm is beyond their regions\n"},
      {"matches_of_unknown_image",
       {"export", "colmap", "--matches", "disc.pgm", "other.pgm", "bad.matches", "db.db", ".", "disc.pgm", "disc.sift"},
       "error: --matches names an image that is not exported: other.pgm\n"},
      {"h5_matches_without_file", {"export", "h5", "--matches", "a", "b", "m", "f.h5", ".", "disc.pgm", "disc.sift"},
       "error: --matches needs --match-file FILE\n"},
      {"import_missing", {"import", "colmap", "missing.db", "out"},
       "error: cannot open COLMAP database missing.db: unable to open database file\n"},
      {"import_not_h5", {"import", "h5", "disc.sift", "out"}, "error: cannot read HDF5 file disc.sift\n"},
      {"radius_zero", {"import", "h5", "--radius", "0", "f.h5", "out"}, "error: invalid value for --radius: 0\n"},
      {"option_of_other_format", {"import", "colmap", "--radius", "2", "db.db", "out"},
       "error: unknown option --radius\n"},
  };
  // The second image has to exist, so that in match_beyond_regions the bad match is the only thing
  // left to refuse.
  std::filesystem::copy_file(path("disc.pgm"), path("disc2.pgm"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run(c.words);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.error);
    // All cases share one folder and most exports name db.db, so checking after each one shows
    // which case left a database behind.
    EXPECT_FALSE(fileExists(path("db.db")));
  }
}

}  // namespace
}  // namespace regdesc
