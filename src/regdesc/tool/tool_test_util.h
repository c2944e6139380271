// Helpers of the tool's end-to-end tests: run the built binary in a test's folder and
// read back what it printed and wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace regdesc {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh, empty folder for every test of a fixture, named after the test and the
// process (two checkouts testing at once must not share it) and removed when it ends.
class FreshFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("regdesc_" + std::string(test->test_suite_name()) + "_" + test->name() + "_" +
            std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

inline bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

struct ToolRun;
ToolRun runTool(const std::vector<std::string>& args, const std::string& dir);

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs the tool with args from folder dir (relative names resolve there), standard input
// closed; its standard output and error are captured through two files in dir that are
// removed again, so the folder holds only what the tool wrote.
inline ToolRun runTool(const std::vector<std::string>& args, const std::string& dir) {
  std::string command = "cd '" + dir + "' && '" + std::string(REGDESC_TOOL_PATH) + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  const std::string out = dir + "/stdout", err = dir + "/stderr";
  command += " > '" + out + "' 2> '" + err + "' < /dev/null";
  ToolRun result;
  const int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readFile(out);
  result.err = readFile(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return result;
}

// A fresh folder per test for end-to-end runs of the tool, which runs there so that
// relative names resolve in it.
class ToolFolderTest : public FreshFolderTest {
 protected:
  std::string folder() const { return dir_.string(); }
  ToolRun run(const std::vector<std::string>& args) const { return runTool(args, folder()); }
  void writeText(const std::string& name, const std::string& text) const {
    std::ofstream(path(name)) << text;
  }
  // A grey PGM with a bright disc and a ramp: regions find real orientations.
  void writeDiscImage(const std::string& name, int width = 48, int height = 40) const {
    std::ofstream out(path(name), std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n";
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        const double d = std::hypot(c - 20.0, r - 18.0);
        const int v = static_cast<int>(3 * c + r + (d < 9 ? 120 : 0) + 30 * std::sin(r * 0.7) + 40);
        out.put(static_cast<char>(std::min(255, std::max(0, v))));
      }
    }
  }
};

}  // namespace regdesc
