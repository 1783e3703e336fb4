// The command group "image" and the release of page resources, on the headless desktop.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "core/resources.hpp"
#include "hostkit_headless/resources.hpp"
#include "page_calls.hpp"

namespace {

using nlohmann::json;
using test::error_of;

// A 3 x 2 image whose every byte differs, alpha included.
constexpr std::uint32_t WIDTH = 3, HEIGHT = 2;
// The byte at position i is i * 10 + 5, so the 3 x 2 x 4 = 24 bytes run 5, 15, ..., 235: all
// distinct and all below 256.
std::vector<std::uint8_t> sample_rgba() {
  std::vector<std::uint8_t> rgba(WIDTH * HEIGHT * 4);
  for (std::size_t at = 0; at < rgba.size(); ++at)
    rgba[at] = static_cast<std::uint8_t>(at * 10 + 5);
  return rgba;
}

// Encodes raw RGBA pixels into the named gdk-pixbuf format ("png" or "ico") and returns the bytes
// of the file.
std::vector<std::uint8_t> encoded(const char* type, const std::vector<std::uint8_t>& rgba,
                                  int width, int height) {
  // The pixbuf borrows rgba without copying it, since no destroy function is given; it has alpha,
  // 8 bits per sample and rows of width * 4 bytes. rgba outlives it because the pixbuf is released
  // before returning.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, width,
                                               height, width * 4, nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr));
  // The buffer belongs to gdk-pixbuf, so the bytes are copied out before g_free releases it.
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// Computes the CRC-32 that PNG stores after each chunk, bit by bit: it starts from all ones, folds
// in each byte and inverts the result at the end.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Appends value big-endian, as PNG stores lengths and sizes; 13 becomes 00 00 00 0d.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A PNG that declares the size in its header and holds no pixels at all.
std::vector<std::uint8_t> png_declaring(std::uint32_t width, std::uint32_t height) {
  // Every PNG starts with this eight-byte signature.
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // A chunk's CRC covers its type and data but not its length, so the type is gathered with the
  // data and the length is written separately.
  std::vector<std::uint8_t> chunk{'I', 'H', 'D', 'R'};
  put32(chunk, width);
  put32(chunk, height);
  chunk.insert(chunk.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  // The IHDR data is 13 bytes: 4 for the width, 4 for the height and the 5 single bytes above.
  put32(png, 13);
  png.insert(png.end(), chunk.begin(), chunk.end());
  put32(png, crc32(chunk));
  // The decoder learns the size when the pixel data begins, and this data would inflate far.
  std::vector<std::uint8_t> data{'I', 'D', 'A', 'T', 0x78, 0x9c, 0xed, 0xc1, 0x01, 0x0d, 0x00};
  // A chunk's length counts its data only: 11 bytes minus the 4 of the type gives 7.
  put32(png, static_cast<std::uint32_t>(data.size() - 4));
  png.insert(png.end(), data.begin(), data.end());
  put32(png, crc32(data));
  // IEND carries no data, so its length is 0 and its CRC covers the type alone.
  put32(png, 0);
  std::vector<std::uint8_t> end{'I', 'E', 'N', 'D'};
  png.insert(png.end(), end.begin(), end.end());
  put32(png, crc32(end));
  return png;
}

// Each test gets a fresh resources folder with an icons subfolder under the test's data directory,
// registered as the application's resource folder. TearDown clears that setting before the base
// class tears down.
class ImageCommands : public test::PageCallTest {
 protected:
  void SetUp() override {
    PageCallTest::SetUp();
    folder_ = data_dir() / "resources";
    std::filesystem::create_directories(folder_ / "icons");
    hostkit::headless::set_resource_dir(folder_);
  }
  void TearDown() override {
    // An empty path leaves the application without a resource folder, as the path test checks.
    hostkit::headless::set_resource_dir({});
    PageCallTest::TearDown();
  }
  // Binary mode keeps the bytes exactly as given.
  void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // The size and pixels of the image the answer names.
  std::pair<json, json> read_back(const hostkit::CommandAnswer& made) {
    // When the command is refused, the pair holds the error and null, so a case that should
    // succeed fails its size comparison and shows the error text.
    if (!made) return {json(made.error()), json()};
    // Otherwise the returned rid is read back through both image|size and image|rgba.
    return {test::value_of(call("image|size", {{"rid", *made}})),
            test::value_of(call("image|rgba", {{"rid", *made}}))};
  }
  // Counts the resources the core holds for the window with this label, keyed by the window's id.
  std::size_t resources_of(const std::string& label) {
    auto window = hostkit::find_window(*app_, label);
    return hostkit::core::page_resources(*app_->state()).count(window->state()->id);
  }
  std::filesystem::path folder_;
};

// {"width": 3, "height": 2}, the size every sample image must report.
const json SAMPLE_SIZE = {{"width", WIDTH}, {"height", HEIGHT}};

// The same 3 x 2 image is reached five ways: raw pixels, PNG bytes as a list or as a raw payload,
// and a PNG file by relative or absolute path. Each must read back the exact size and all 24
// bytes, alpha included.
TEST_F(ImageCommands, MakesImagesFromPixelsBytesAndResourceFiles) {
  start();
  auto png = encoded("png", sample_rgba(), WIDTH, HEIGHT);
  write(folder_ / "icons" / "sample.png", png);
  struct Case {
    const char* name;
    std::string command;
    hostkit::CommandPayload args;
  };
  // The "png payload" case sends the bytes as a CommandPayload rather than a JSON list, covering
  // the other transport.
  const Case cases[] = {
      {"pixels", "image|new", json{{"rgba", sample_rgba()}, {"width", WIDTH}, {"height", HEIGHT}}},
      {"png list", "image|from_bytes", json{{"bytes", png}}},
      {"png payload", "image|from_bytes", hostkit::CommandPayload(png)},
      {"relative path", "image|from_path", json{{"path", "icons/sample.png"}}},
      {"absolute path inside", "image|from_path",
       json{{"path", (folder_ / "icons" / "sample.png").string()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [size, rgba] = read_back(call_in("main", c.command, c.args));
    EXPECT_EQ(size, SAMPLE_SIZE);
    EXPECT_EQ(rgba, json(sample_rgba()));
  }
  // An ICO holds the same pixels.
  std::vector<std::uint8_t> square(16 * 16 * 4, 0x7f);
  auto [size, rgba] =
      read_back(call("image|from_bytes", {{"bytes", encoded("ico", square, 16, 16)}}));
  EXPECT_EQ(size, (json{{"width", 16}, {"height", 16}}));
  EXPECT_EQ(rgba, json(square));
}

// Every case must be refused with its exact message, and none may leave a resource behind.
TEST_F(ImageCommands, RefusesBadSizesAndHostileImages) {
  start();
  // Gives 4096 pixels of varied bytes; the cast keeps the low 8 bits of at * 7919 >> 3.
  std::vector<std::uint8_t> noise(64 * 64 * 4);
  for (std::size_t at = 0; at < noise.size(); ++at)
    noise[at] = static_cast<std::uint8_t>(at * 7919 >> 3);
  auto truncated = encoded("png", noise, 64, 64);
  // Halving an encoded file cuts it inside the image, which must be reported as truncated.
  truncated.resize(truncated.size() / 2);
  auto truncated_icon = encoded("ico", noise, 64, 64);
  truncated_icon.resize(truncated_icon.size() / 2);
  struct Case {
    const char* name;
    std::string command;
    json args;
    std::string error;
  };
  // Worked numbers: 3 x 2 x 4 = 24 bytes are needed and 23 given. A string counts as 0 bytes
  // against the 4 that a 1 x 1 image needs. 256 does not fit in a byte, and width 0 is below 1.
  // 16384 x 16384 = 268435456 pixels is within the limit per side but past 16777216 in all. A PNG
  // declaring 100000 on a side is past 16384, and 8192 x 8192 = 67108864 is past the total.
  const Case cases[] = {
      {"too few bytes",
       "image|new",
       {{"rgba", std::vector<int>(23, 1)}, {"width", 3}, {"height", 2}},
       "rgba must hold width x height x 4 = 24 bytes, not 23"},
      {"no list",
       "image|new",
       {{"rgba", "abc"}, {"width", 1}, {"height", 1}},
       "rgba must hold width x height x 4 = 4 bytes, not 0"},
      {"not a byte",
       "image|new",
       {{"rgba", {1, 2, 3, 256}}, {"width", 1}, {"height", 1}},
       "key rgba must hold whole numbers from 0 to 255"},
      {"zero width",
       "image|new",
       {{"rgba", json::array()}, {"width", 0}, {"height", 1}},
       "width must be from 1 to 16384"},
      {"too many pixels",
       "image|new",
       {{"rgba", json::array()}, {"width", 16384}, {"height", 16384}},
       "an image may have at most 16777216 pixels"},
      {"not an image",
       "image|from_bytes",
       {{"bytes", std::vector<int>{71, 73, 70, 56, 57, 97}}},
       "the bytes are neither a PNG nor an ICO image"},
      {"huge sides",
       "image|from_bytes",
       {{"bytes", png_declaring(100000, 100000)}},
       "the image declares 100000 x 100000 pixels; at most 16384 on a side and 16777216 in all are "
       "allowed"},
      {"huge area",
       "image|from_bytes",
       {{"bytes", png_declaring(8192, 8192)}},
       "the image declares 8192 x 8192 pixels; at most 16384 on a side and 16777216 in all are "
       "allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(call(c.command, c.args)), c.error);
  }
  // Only the start of the message is fixed; the full text is printed when it differs.
  for (const auto& cut : {truncated, truncated_icon}) {
    EXPECT_TRUE(
        error_of(call("image|from_bytes", {{"bytes", cut}})).starts_with("the image is truncated"))
        << error_of(call("image|from_bytes", {{"bytes", cut}}));
  }
  EXPECT_EQ(resources_of("main"), 0u) << "no refused image became a resource";
}

// Paths given to image|from_path must stay inside the resource folder. The cases show which
// spellings and links are refused, and with what message.
TEST_F(ImageCommands, ReadsFilesOnlyFromInsideTheResourceFolder) {
  start();
  auto png = encoded("png", sample_rgba(), WIDTH, HEIGHT);
  std::filesystem::path outside = data_dir() / "outside.png";
  write(outside, png);
  write(folder_ / "icons" / "sample.png", png);
  // A link inside the folder that points to a file outside it.
  std::filesystem::create_symlink(outside, folder_ / "icons" / "out.png");
  // A link named "up" that points to the data directory, which holds both the folder and
  // outside.png.
  std::filesystem::create_symlink(data_dir(), folder_ / "up");
  // A link that stays inside, from inside.png to the sample.
  std::filesystem::create_symlink(folder_ / "icons" / "sample.png", folder_ / "inside.png");
  struct Case {
    std::string path;
    std::string error;
  };
  // Any ".." is refused by its text, even where it would reach a real file. Links are followed
  // before the outside check, so "icons/out.png" and "up/outside.png" are refused although their
  // names lie in the folder. A directory is not a regular file, and a missing file is reported as
  // not found rather than refused.
  const Case cases[] = {
      {"../outside.png", "the path \"../outside.png\" is refused: it may not hold \"..\""},
      {"icons/../../outside.png",
       "the path \"icons/../../outside.png\" is refused: it may not hold \"..\""},
      {outside.string(), "the path \"" + outside.string() +
                             "\" is refused: it is outside the application's resource folder"},
      {"icons/out.png",
       "the path \"icons/out.png\" is refused: it is outside the application's resource folder"},
      {"up/outside.png",
       "the path \"up/outside.png\" is refused: it is outside the application's resource folder"},
      {"icons", "the path \"icons\" is refused: it is not a regular file"},
      {"missing.png", "the file \"missing.png\" was not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(error_of(call("image|from_path", {{"path", c.path}})), c.error);
  }
  // A link that stays inside the folder is followed.
  EXPECT_EQ(read_back(call("image|from_path", {{"path", "inside.png"}})).first, SAMPLE_SIZE);
  // With the folder unset, even a path to an existing file is refused with this message.
  hostkit::headless::set_resource_dir({});
  EXPECT_EQ(error_of(call("image|from_path", {{"path", "icons/sample.png"}})),
            "the application has no resource folder");
}

// A resource belongs to the view that made it. Another view gets the same not-found answer as for
// an id that was never made, whether it reads or releases.
TEST_F(ImageCommands, ResourcesAreTheCallingViewsAloneUntilReleased) {
  start({"main", "other"});
  json image = {{"rgba", sample_rgba()}, {"width", WIDTH}, {"height", HEIGHT}};
  json mine = made("image|new", image);
  json theirs = test::value_of(call_in("other", "image|new", image));
  // Each image gets its own rid.
  EXPECT_NE(mine, theirs);
  // The message quotes the rid's JSON text, so 999 gives "resource 999 not found".
  auto not_found = [](const json& rid) { return "resource " + rid.dump() + " not found"; };
  EXPECT_EQ(error_of(call("image|size", {{"rid", theirs}})), not_found(theirs));
  EXPECT_EQ(error_of(call("resources|close", {{"rid", theirs}})), not_found(theirs));
  EXPECT_EQ(error_of(call("image|size", {{"rid", 999}})), not_found(999));
  EXPECT_EQ(error_of(call("resources|close", {{"rid", 999}})), not_found(999));
  // The refused release changed nothing.
  EXPECT_EQ(test::value_of(call_in("other", "image|size", json{{"rid", theirs}})), SAMPLE_SIZE);

  // A release answers null. Afterwards the rid is gone, and a second release fails like an unknown
  // id.
  EXPECT_EQ(test::value_of(call("resources|close", {{"rid", mine}})), json(nullptr));
  EXPECT_EQ(error_of(call("image|size", {{"rid", mine}})), not_found(mine));
  EXPECT_EQ(error_of(call("resources|close", {{"rid", mine}})), not_found(mine));
  // A rid that is not a number is refused with a type error instead of not-found.
  EXPECT_EQ(error_of(call("resources|close", {{"rid", "one"}})), "key rid must be a number");
}

// A view's resources are released when a new document starts in it or when its window closes;
// other views keep theirs.
TEST_F(ImageCommands, ADocumentsResourcesGoWithItOnNavigationAndWindowClose) {
  start({"main", "other"});
  json image = {{"rgba", sample_rgba()}, {"width", WIDTH}, {"height", HEIGHT}};
  json first = made("image|new", image);
  test::value_of(call_in("other", "image|new", image));
  ASSERT_EQ(resources_of("main"), 1u);

  // The finished report alone is no new document; the started one is.
  hostkit::headless::report_page_load("main", "http://hostkit.localhost/index.html",
                                      hostkit::PageLoadPhase::finished);
  EXPECT_EQ(resources_of("main"), 1u);
  // Navigation starts a new document, and pump delivers the load events, after which main holds
  // nothing.
  hostkit::headless::navigate("main", "http://hostkit.localhost/index.html");
  hostkit::headless::pump();
  EXPECT_EQ(resources_of("main"), 0u);
  EXPECT_EQ(error_of(call("image|size", {{"rid", first}})),
            "resource " + first.dump() + " not found");
  EXPECT_EQ(resources_of("other"), 1u) << "another view keeps its resources";

  // A resource made after the navigation belongs to the new document and survives the other
  // window's close.
  made("image|new", image);
  // The id is taken while the window still exists, so its count can still be asked for by id once
  // it is closed.
  auto other_id = hostkit::find_window(*app_, "other")->state()->id;
  hostkit::headless::request_close("other");
  hostkit::headless::pump();
  EXPECT_EQ(hostkit::core::page_resources(*app_->state()).count(other_id), 0u);
  EXPECT_EQ(resources_of("main"), 1u);
}

}  // namespace

namespace {

// Needs nothing beyond the shared page-call fixture.
class PageGroups : public test::PageCallTest {};

// Calls every command the page's groups grant, with an empty object. Each command must answer
// itself, rather than the framework failing to route the call.
TEST_F(PageGroups, EveryCommandOfTheGroupsIsAnswered) {
  start();
  for (const auto& [key, grants] : test::page_group_grants().allowed) {
    SCOPED_TRACE(key);
    // Grant keys carry a "plugin:" prefix that the call name lacks, so its first 7 characters are
    // cut off.
    auto answer = call_in("main", key.substr(std::string_view("plugin:").size()), json::object());
    // Missing arguments are the page's fault; "plugin … not found" and "Command … not found"
    // would be the framework's.
    std::string text = error_of(answer);
    EXPECT_FALSE(text.starts_with("plugin ") || text.starts_with("Command ")) << text;
  }
}

}  // namespace
