#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "terrainfix/gzip.h"
#include "terrainfix/terrainfix.h"
#include "terrainfix/test_bytes.h"

namespace skylark::terrainfix {
namespace {

namespace fs = std::filesystem;

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/terrainfix-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string dir_;
};

TEST_F(LoadTest, ReadsAFile) {
  const std::string path = write("g1.terrain.gz", Gzip(testing::Content({}, 16)));
  fs::create_symlink(path, dir_ + "/link.terrain.gz");
  for (const std::string& p : {path, dir_ + "/link.terrain.gz"}) {
    Loaded l = Load(p);
    ASSERT_FALSE(l.err) << l.err->msg;
    EXPECT_EQ(l.name, "G1");
    EXPECT_EQ(l.grid->Width, 4);
    EXPECT_EQ(l.grid->Data.size(), 16u);
  }
}

TEST_F(LoadTest, NamesThePathInReadErrors) {
  const std::string path = write("bad.terrain.gz", "hello");
  Loaded l = Load(path);
  ASSERT_TRUE(l.err);
  EXPECT_EQ(l.err->msg, path + ": not a gzip stream: incorrect header check");
  ASSERT_TRUE(l.err->cause);
  EXPECT_EQ(l.err->cause->msg, "not a gzip stream: incorrect header check");
  EXPECT_EQ(l.grid, nullptr);
}

// Only regular files are read: a named pipe would block the open or never end, a device such as
// /dev/zero never ends, a folder cannot be read at all. Links are followed first.
TEST_F(LoadTest, RefusesWhatIsNotARegularFile) {
  ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0600), 0);
  fs::create_directory(dir_ + "/grids.terrain.gz");
  fs::create_directory_symlink(dir_ + "/grids.terrain.gz", dir_ + "/link");
  struct {
    std::string path;
    std::string want;
  } cases[] = {
      {dir_ + "/missing.terrain.gz",
       "open " + dir_ + "/missing.terrain.gz: No such file or directory"},
      {dir_ + "/pipe", dir_ + "/pipe is a FIFO, not a regular file"},
      {dir_ + "/grids.terrain.gz", dir_ + "/grids.terrain.gz is a directory, not a regular file"},
      {dir_ + "/link", dir_ + "/link is a directory, not a regular file"},
      {"/dev/zero", "/dev/zero is a character device, not a regular file"},
  };
  for (const auto& c : cases) {
    Loaded l = Load(c.path);
    ASSERT_TRUE(l.err) << c.path;
    EXPECT_EQ(l.err->msg, c.want);
    EXPECT_EQ(l.grid, nullptr);
  }
}

TEST_F(LoadTest, RefusesAFileAboveTheLimit) {
  // Sparse: the size is there, the bytes are not.
  const std::string path = write("huge.terrain.gz", "");
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(maxFileBytes + 1)), 0);
  Loaded l = Load(path);
  ASSERT_TRUE(l.err);
  EXPECT_EQ(l.err->msg, path + " is 83886081 bytes, above the 83886080-byte limit of a fixture file");
}

}  // namespace
}  // namespace skylark::terrainfix
