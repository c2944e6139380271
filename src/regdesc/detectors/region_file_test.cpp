#include <regdesc/detectors/region_file.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <regdesc/features/feature_text_file.h>

namespace regdesc {
namespace {

struct Records {
  FeatureList list;
  ~Records() { deleteDescriptors(list); }
};

FeatureDescriptor* region(float x, float y, float s, float m11, float m12, float m22, float type) {
  FeatureDescriptor* r = new FeatureDescriptor();
  r->setX(x);
  r->setY(y);
  r->setScale(s);
  r->setMi(m11, m12, m12, m22);
  r->setType(type);
  return r;
}

// The common format holds the ellipse (s^2 A^2)^-1: a circle of scale 2 is
// 0.25 0 0.25, and a file read back gives the records' scale and shape.
TEST(WriteRegionText, CommonFormatRoundTripsThroughTheReader) {
  Records written;
  written.list.push_back(region(10, 20, 2, 1, 0, 1, 2));
  written.list.push_back(region(30.5f, 40.25f, 5, 1.25f, 0.5f, 1.0f, 32));  // det 1
  std::ostringstream text;
  writeRegionText(written.list, text, 1);
  EXPECT_EQ(text.str().substr(0, text.str().find('\n', text.str().find('\n') + 1) + 1), "1.0\n2\n");
  EXPECT_NE(text.str().find("\n10 20 0.25 0 0.25\n"), std::string::npos) << text.str();

  const std::string path = ::testing::TempDir() + "regions_roundtrip.txt";
  std::string error;
  ASSERT_TRUE(writeRegionFile(written.list, path, 1, error)) << error;
  Records read;
  loadFeatures(path.c_str(), read.list, 1);
  ASSERT_EQ(read.list.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.list[i]->getX(), written.list[i]->getX());
    EXPECT_EQ(read.list[i]->getY(), written.list[i]->getY());
    EXPECT_NEAR(read.list[i]->getScale(), written.list[i]->getScale(), 1e-4);
    EXPECT_NEAR(read.list[i]->getMi11(), written.list[i]->getMi11(), 1e-4);
    EXPECT_NEAR(read.list[i]->getMi12(), written.list[i]->getMi12(), 1e-4);
    EXPECT_NEAR(read.list[i]->getMi22(), written.list[i]->getMi22(), 1e-4);
  }
}

// The full-parameter format keeps the type bits; an empty list still gives a file
// with the count 0; an unwritable path is an error.
TEST(WriteRegionText, FullParametersEmptyListAndUnwritablePath) {
  Records written;
  written.list.push_back(region(1, 2, 3, 1, 0, 1, 8));
  std::ostringstream full;
  writeRegionText(written.list, full, 0);
  EXPECT_EQ(full.str().rfind("1.0\n1\n1 2 1 3 10000 0 8 0 0 1 0 0 1 ", 0), 0u) << full.str();

  std::ostringstream empty;
  writeRegionText(FeatureList{}, empty, 1);
  EXPECT_EQ(empty.str(), "1.0\n0\n");

  std::string error;
  EXPECT_FALSE(writeRegionFile(written.list, "/nonexistent-folder/regions.txt", 1, error));
  EXPECT_EQ(error, "cannot write region file: /nonexistent-folder/regions.txt");
}

}  // namespace
}  // namespace regdesc
