/*
 * Runs a private Xvfb and looks at its screen from outside the programs that draw on it. The
 * constructor starts the server and waits for its display number; only then is display_ set, and
 * both picture() and mapped_window_titles() give none while it is empty. Pixels come from the
 * screen file that Xvfb keeps in folder_, decoded from XWD into packed 0xRRGGBB values, while
 * window titles are asked for over a short X connection. The free functions below crop and measure
 * such a picture, partly by viewing it as a QImage.
 */
#include "tests/support/gui/virtual_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <unordered_set>

#include "tests/support/gui/window_checks_qt.h"

extern char** environ;

namespace kolvo::gui_test {
namespace {

// The XWD file header: 25 unsigned 32-bit fields, in the writer's byte order.
enum XwdField : std::size_t {
  // The values number the fields, so a field's byte offset is its value times 4: kWidth lies at
  // byte 16.
  kHeaderSize = 0,
  kFileVersion = 1,
  kPixmapFormat = 2,
  kWidth = 4,
  kHeight = 5,
  kByteOrder = 7,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kRedMask = 14,
  kGreenMask = 15,
  kBlueMask = 16,
  kColourCount = 19,
  kFieldCount = 25,
};
constexpr std::uint32_t kXwdVersion = 7;
constexpr std::uint32_t kZPixmap = 2;
constexpr std::size_t kColourEntrySize = 12;

// Does no bounds check: the caller makes sure that `at` + 4 lies within the bytes. 00 00 00 07
// reads as 7 in big-endian order and as 0x07000000 in the other.
std::uint32_t read_u32(const std::string& bytes, std::size_t at, bool big_endian) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Through unsigned char first, or a byte from 0x80 up could be sign-extended and set the
    // higher bits.
    const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    value |= big_endian ? byte << (8 * (3 - i)) : byte << (8 * i);
  }
  return value;
}

// The 8 bits a mask selects, as 0 to 255 (a mask of fewer bits scaled up).
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
  // An empty mask would make the shift 32, which is undefined for a 32-bit value.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const std::uint32_t value = (pixel & mask) >> shift;
  // With a five-bit mask 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131; with a ten-bit mask
  // 1023 >> 2 gives 255.
  return bits >= 8 ? value >> (bits - 8) : value * 255 / ((1u << bits) - 1);
}

std::optional<ScreenPicture> decode_xwd(const std::string& bytes, std::string& why) {
  if (bytes.size() < kFieldCount * 4) {
    why = "the screen file is shorter than its header";
    return std::nullopt;
  }
  // The version field tells the writer's byte order.
  const bool big_endian = read_u32(bytes, kFileVersion * 4, true) == kXwdVersion;
  std::array<std::uint32_t, kFieldCount> field{};
  for (std::size_t i = 0; i < kFieldCount; ++i) field[i] = read_u32(bytes, i * 4, big_endian);
  // A version that is 7 in neither byte order was read as little-endian above and is turned away
  // here.
  if (field[kFileVersion] != kXwdVersion || field[kPixmapFormat] != kZPixmap || field[kBitsPerPixel] != 32) {
    why = "the screen file is no 32-bit XWD picture";
    return std::nullopt;
  }
  const std::uint64_t width = field[kWidth];
  const std::uint64_t height = field[kHeight];
  const std::uint64_t line = field[kBytesPerLine];
  // The header's own size field is used, not 100, because the window's name follows the fixed
  // fields and the colour table comes next. A header of 160 bytes with 256 colours puts the first
  // pixel at 160 + 3072 = 3232. The sum is made in 64 bits so that it cannot wrap.
  const std::uint64_t start = std::uint64_t{field[kHeaderSize]} + std::uint64_t{field[kColourCount]} * kColourEntrySize;
  // The limits of 16384 come before the product of line and height, which keeps it far inside 64
  // bits. Once this has passed, every pixel read below lies within the bytes.
  if (width == 0 || height == 0 || width > 1 << 14 || height > 1 << 14 || line < width * 4 ||
      start + line * height > bytes.size()) {
    why = "the screen file's size does not match its header";
    return std::nullopt;
  }
  // The pixels have a byte order of their own, which need not be the header's.
  const bool pixels_big_endian = field[kByteOrder] == 1;
  ScreenPicture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.reserve(width * height);
  for (std::uint64_t y = 0; y < height; ++y) {
    for (std::uint64_t x = 0; x < width; ++x) {
      // Rows are `line` bytes apart, which may be more than width * 4 when they are padded.
      const std::uint32_t pixel = read_u32(bytes, start + y * line + x * 4, pixels_big_endian);
      picture.pixels.push_back(channel(pixel, field[kRedMask]) << 16 | channel(pixel, field[kGreenMask]) << 8 |
                               channel(pixel, field[kBlueMask]));
    }
  }
  return picture;
}

// The picture's pixels seen as a Qt image (no copy; it lives as long as the picture).
QImage image_of(const ScreenPicture& picture) {
  // The stride is width * 4 because decode_xwd and region both pack their rows without padding.
  return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                picture.width * 4, QImage::Format_RGB32);
}

// Reads up to a newline from `fd` within `limit`: the display number Xvfb writes once it is ready.
std::string read_display_number(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string text;
  while (text.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd wait{fd, POLLIN, 0};
    // A time-out and a wait broken off by a signal both come back here; the loop then works out
    // the time left and gives up only at the deadline.
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // If Xvfb exits without writing, the pipe ends and this returns at once instead of waiting out
    // the limit. That works only because the constructor has closed its own copy of the writing
    // end.
    if (n <= 0) return {};
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text.substr(0, text.find('\n'));
}

}  // namespace

VirtualScreen::VirtualScreen(int width, int height) {
  int ready[2];
  // Both ends close on exec, so that the reading end does not leak into Xvfb; the writing end is
  // let through below.
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make a pipe for Xvfb";
    return;
  }
  const std::string log = folder_.path() + "/xvfb.log";
  // With -displayfd Xvfb picks a free display number itself and writes it here, so several screens
  // can run side by side.
  const std::string ready_fd = std::to_string(ready[1]);
  const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -nocursor: the pointer would otherwise be drawn into the screen's file,
  // where it sits (the screen's middle) in the cursor theme's shape.
  std::vector<std::string> args{"Xvfb",   "-displayfd",   ready_fd,    "-screen", "0",        size,
                                "-fbdir", folder_.path(), "-nolisten", "tcp",     "-noreset", "-nocursor"};
  // These pointers lead into the strings of `args`, which must not change until the spawn has
  // returned.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The writing end stays open in Xvfb (dup2 onto itself clears close-on-exec).
  posix_spawn_file_actions_adddup2(&actions, ready[1], ready[1]);
  // Xvfb's output and errors share this log, which is read back if it does not become ready.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  if (spawned != 0) {
    // A failed spawn leaves pid_ unspecified; -1 makes the destructor do nothing.
    pid_ = -1;
    ::close(ready[0]);
    ADD_FAILURE() << "cannot start Xvfb (is the xvfb package installed?)";
    return;
  }
  const std::string number = read_display_number(ready[0], std::chrono::seconds(60));
  ::close(ready[0]);
  // Only digits can follow the colon of a display name. On failure pid_ stays set, so the
  // destructor still ends the process.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    std::ifstream said(log);
    ADD_FAILURE() << "Xvfb did not become ready: " << std::string(std::istreambuf_iterator<char>(said), {});
    return;
  }
  display_ = ":" + number;
}

VirtualScreen::~VirtualScreen() {
  // To kill(), 0 and -1 mean whole groups of processes, so neither may reach it.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Xvfb gets five seconds to end by itself and clean up its lock and socket; after that it is
  // killed and waited for, so no zombie is left. folder_ is destroyed only after this body.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGKILL);
  (void)::waitpid(pid_, nullptr, 0);
}

std::optional<ScreenPicture> VirtualScreen::picture(std::string* why) const {
  std::string reason;
  std::optional<ScreenPicture> picture;
  // Read anew on each call from the live screen, so a program that is still drawing can be caught
  // halfway.
  std::ifstream file(folder_.path() + "/Xvfb_screen0", std::ios::binary);
  if (display_.empty() || !file) {
    reason = "the screen's file cannot be read";
  } else {
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    picture = decode_xwd(bytes, reason);
  }
  // Set on success too, to an empty string.
  if (why != nullptr) *why = reason;
  return picture;
}

std::optional<std::vector<std::string>> VirtualScreen::mapped_window_titles() const {
  if (display_.empty()) return std::nullopt;
  // xcb_connect returns an object even when it fails, so the error check below decides, and the
  // object has to be released either way.
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(display_.c_str(), nullptr), &xcb_disconnect);
  if (!connection || xcb_connection_has_error(connection.get()) != 0) return std::nullopt;
  xcb_connection_t* const c = connection.get();
  const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
  if (screen.rem == 0) return std::nullopt;
  // xcb hands replies over as malloc'd memory, hence std::free here and for the replies below.
  const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, screen.data->root), nullptr), &std::free);
  if (!tree) return std::nullopt;
  // No window manager runs on this screen: a program's top-level windows
  // are the root's own children, in stacking order from the bottom.
  std::vector<std::string> titles;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  for (int i = 0; i < count; ++i) {
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &std::free);
    // A window can vanish after the tree was read; its reply is then null and it is skipped, as is
    // one that is not showing.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    // The length counts 4-byte units, so up to 4096 bytes of the title are read. A window without
    // a name still gives a reply, of length 0, and is listed with an empty title.
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr),
        &std::free);
    if (!name) continue;
    const char* text = static_cast<const char*>(xcb_get_property_value(name.get()));
    // The property's bytes have no closing null, so their length must be given.
    titles.emplace_back(text, static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
  }
  return titles;
}

ScreenPicture region(const ScreenPicture& picture, int x, int y, int width, int height) {
  const int left = std::clamp(x, 0, picture.width);
  const int top = std::clamp(y, 0, picture.height);
  // Counted from the unclamped x, so a part that begins outside loses what lies there: x = -10
  // with width 30 gives columns 0 to 19. The lower bound `left` keeps the width from going
  // negative.
  const int right = std::clamp(x + std::max(width, 0), left, picture.width);
  const int bottom = std::clamp(y + std::max(height, 0), top, picture.height);
  ScreenPicture part;
  part.width = right - left;
  part.height = bottom - top;
  part.pixels.reserve(static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height));
  for (int row = top; row < bottom; ++row)
    for (int column = left; column < right; ++column) part.pixels.push_back(picture.at(column, row));
  return part;
}

// Colours are told apart exactly, so each shade of a smoothed edge counts as one more.
std::size_t distinct_colours(const ScreenPicture& picture) {
  return std::unordered_set<std::uint32_t>(picture.pixels.begin(), picture.pixels.end()).size();
}

// The same measure as for grabbed widgets, by which one stray pixel on a plain ground is not
// content.
bool shows_something(const ScreenPicture& picture) { return not_blank(image_of(picture)); }

double colour_share(const ScreenPicture& picture, std::uint32_t rgb, int tolerance) {
  return fraction_near(image_of(picture), QColor(QRgb(rgb)), tolerance);
}

void save_screen_picture(const ScreenPicture& picture, std::string_view name) {
  (void)save_screenshot(image_of(picture), name);
}

}  // namespace kolvo::gui_test
