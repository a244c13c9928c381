/*
 * Exercises read_checked_file on real files in a temporary folder: which content it accepts, which
 * paths and files it refuses, and the exact wording of a refusal. A test writes its file through
 * the fixture, then looks at the result directly or flattens it to a string with refusal. Messages
 * are the path, a colon and a reason, so the expected texts are built from the path that was
 * passed in.
 */
#include "base/xml/checked_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kolvo {
namespace checked_file_test {

namespace fs = std::filesystem;

class CheckedFile : public ::testing::Test {
 protected:

  // Returns the path under the temporary folder, because read_checked_file refuses relative names.
  // The loops below write one name repeatedly and need the new bytes to replace the old.
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    test_support::write_whole_file(path, bytes);
    return path.string();
  }

  // "(read)" marks success and cannot be confused with a refusal, since a refusal starts with the
  // path.
  std::string refusal(const std::string& path, CheckedFileKind kind, std::size_t cap = kCheckedFileMaxBytes) {
    auto read = read_checked_file(path, kind, cap);
    if (read) return "(read)";
    return read.error().message;
  }

  test_support::TempFolder temp_;
  // Must stay declared after temp_: members are initialised in declaration order, and this one
  // takes its value from temp_.
  const fs::path dir_{temp_.path()};
};

TEST_F(CheckedFile, ReadsEachKindAfterCheckingIt) {
  // A byte order mark, an XML declaration, a namespace prefix and an upper-case local name must
  // not stop the file from passing as SVG.
  const std::string svg = write("a.svg", "\xEF\xBB\xBF<?xml version='1.0'?>\n<svg:SVG xmlns:svg='x'><rect/></svg:SVG>");
  auto read = read_checked_file(svg, CheckedFileKind::Svg);
  ASSERT_TRUE(read) << read.error().message;
  // Equal sizes show that the byte order mark is still in the returned bytes.
  EXPECT_EQ(read->size(), fs::file_size(svg));

  const std::string png = write("a.png", std::string("\x89PNG\r\n\x1A\n", 8) + "rest");
  EXPECT_TRUE(read_checked_file(png, CheckedFileKind::Png));
  // The first tag holds NUL bytes, so its length is passed; from the bare literal the string would
  // be empty.
  for (std::string tag : {std::string("\0\1\0\0", 4), std::string("OTTO"), std::string("true"), std::string("ttcf")}) {
    // Padding brings the file to 24 bytes; a bare four-byte "OTTO" is refused in the last test.
    const std::string font = write("a.ttf", tag + std::string(20, '\0'));
    EXPECT_TRUE(read_checked_file(font, CheckedFileKind::Font));
  }
  EXPECT_TRUE(read_checked_file(write("empty.svg", "<svg/>"), CheckedFileKind::Svg));
}

TEST_F(CheckedFile, RefusesPathsAndFilesItMustNotRead) {
  const std::string svg = write("b.svg", "<svg/>");
  EXPECT_EQ(refusal("b.svg", CheckedFileKind::Svg), "b.svg: the path is not absolute");
  EXPECT_EQ(refusal("../b.svg", CheckedFileKind::Svg), "../b.svg: the path is not absolute");
  EXPECT_EQ(refusal("", CheckedFileKind::Svg), ": the path is not absolute");
  // The path is svg, one NUL and "x", so dropping svg.size() + 2 characters leaves the reason.
  EXPECT_EQ(refusal(svg + std::string(1, '\0') + "x", CheckedFileKind::Svg).substr(svg.size() + 2),
            ": the path holds a NUL character");
  EXPECT_EQ(refusal(dir_.string(), CheckedFileKind::Svg), dir_.string() + ": not a regular file");
  EXPECT_EQ(refusal("/dev/zero", CheckedFileKind::Svg), "/dev/zero: not a regular file");
  EXPECT_EQ(refusal((dir_ / "missing.svg").string(), CheckedFileKind::Svg),
            (dir_ / "missing.svg").string() + ": No such file or directory");

  // A FIFO without a writer is refused at once, not waited on.
  const std::string fifo = (dir_ / "pipe.svg").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(refusal(fifo, CheckedFileKind::Svg), fifo + ": not a regular file");

  // One byte over the cap (a sparse file, so the test stays cheap).
  const std::string big = write("big.svg", "");
  fs::resize_file(big, kCheckedFileMaxBytes + 1);
  EXPECT_EQ(refusal(big, CheckedFileKind::Svg), big + ": the file is larger than 16777216 bytes");
  // Six bytes of markup and ten spaces make 16, so the cap is inclusive: 16 reads the file, 15
  // refuses it.
  const std::string exact = write("exact.svg", "<svg/>" + std::string(10, ' '));
  EXPECT_EQ(refusal(exact, CheckedFileKind::Svg, 16), "(read)");
  EXPECT_EQ(refusal(exact, CheckedFileKind::Svg, 15), exact + ": the file is larger than 15 bytes");
}

TEST_F(CheckedFile, WrongContentIsRefusedWithoutQuotingIt) {
  const struct {
    std::string content;
    CheckedFileKind kind;
    std::string reason;
  } cases[] = {
      {"root:x:0:0:secret-password", CheckedFileKind::Svg, "not an SVG document"},
      {"<secret-password/>", CheckedFileKind::Svg, "not an SVG document"},
      {"<svg 1secret='x'/>", CheckedFileKind::Svg, "not an SVG document"},
      {"<svg>\xFFsecret</svg>", CheckedFileKind::Svg, "not an SVG document"},
      {"<svg/>", CheckedFileKind::Png, "not a PNG image"},
      {"\x89PNG", CheckedFileKind::Png, "not a PNG image"},
      {"OTTO", CheckedFileKind::Font, "not a TrueType or OpenType font"},
      {"secret-password-longer", CheckedFileKind::Font, "not a TrueType or OpenType font"},
  };
  for (const auto& c : cases) {
    const std::string path = write("c.bin", c.content);
    const std::string message = refusal(path, c.kind);
    EXPECT_EQ(message, path + ": " + c.reason) << c.content;
    // The reason must never echo file content, which could come from a file the caller was not
    // meant to see.
    EXPECT_EQ(message.find("secret"), std::string::npos);
  }
}

}  // namespace
}  // namespace kolvo
