// Reads back the compiled resource file of the Windows executable and checks what Windows will
// find in it: the program's icon group, its version block and its manifest.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Resource types of <winuser.h>.
constexpr std::uint16_t RT_ICON = 3;
constexpr std::uint16_t RT_GROUP_ICON = 14;
constexpr std::uint16_t RT_VERSION = 16;
constexpr std::uint16_t RT_MANIFEST = 24;

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Little-endian reads with bounds checks; a truncated file fails the test instead of reading on.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t offset() const { return offset_; }
  bool at_end() const { return offset_ >= bytes_.size(); }
  void seek(std::size_t offset) {
    if (offset > bytes_.size()) throw std::out_of_range("seek past the end");
    offset_ = offset;
  }
  // Resource headers and version nodes start on four-byte boundaries.
  void align4() { seek(std::min((offset_ + 3) & ~std::size_t{3}, bytes_.size())); }

  std::span<const std::uint8_t> take(std::size_t count) {
    if (count > bytes_.size() - offset_) throw std::out_of_range("read past the end");
    const auto taken = bytes_.subspan(offset_, count);
    offset_ += count;
    return taken;
  }
  std::uint8_t u8() { return take(1)[0]; }
  std::uint16_t u16() {
    const auto b = take(2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | std::uint32_t{u16()} << 16;
  }
  // A zero-terminated UTF-16 text, given its first unit; only ASCII is expected here.
  std::string text_from(std::uint16_t unit) {
    std::string out;
    for (; unit != 0; unit = u16()) out += static_cast<char>(unit);
    return out;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

// A resource type or name: a number, or a text.
using ResourceId = std::variant<std::uint16_t, std::string>;

ResourceId read_id(Reader& reader) {
  const std::uint16_t first = reader.u16();
  if (first == 0xFFFF) return reader.u16();
  return reader.text_from(first);
}

struct Resource {
  ResourceId type;
  ResourceId name;
  Bytes data;
};

std::vector<Resource> read_resource_file(const std::filesystem::path& path) {
  const Bytes file = read_file(path);
  Reader reader(file);
  std::vector<Resource> resources;
  while (!reader.at_end()) {
    const std::size_t start = reader.offset();
    const std::uint32_t data_size = reader.u32();
    const std::uint32_t header_size = reader.u32();
    Resource resource{read_id(reader), read_id(reader), {}};
    reader.seek(start + header_size);
    const auto data = reader.take(data_size);
    resource.data.assign(data.begin(), data.end());
    reader.align4();
    // The first entry is an empty one that marks the file as 32-bit.
    if (data_size != 0) resources.push_back(std::move(resource));
  }
  return resources;
}

const std::vector<Resource>& resources() {
  static const std::vector<Resource> all = read_resource_file(QUORVANE_WINDOWS_RES);
  return all;
}

const Resource* find_resource(std::uint16_t type, std::uint16_t name) {
  const auto& all = resources();
  const auto found = std::ranges::find_if(all, [&](const Resource& resource) {
    return resource.type == ResourceId{type} && resource.name == ResourceId{name};
  });
  return found == all.end() ? nullptr : &*found;
}

// A node of a version block: a key, a value (text or bytes) and child nodes.
struct VersionNode {
  std::string key;
  bool is_text = false;
  Bytes value;
  std::vector<VersionNode> children;

  const VersionNode* child(std::string_view name) const {
    const auto found = std::ranges::find(children, name, &VersionNode::key);
    return found == children.end() ? nullptr : &*found;
  }
  std::string text() const {
    Reader reader(value);
    return reader.at_end() ? std::string() : reader.text_from(reader.u16());
  }
};

VersionNode read_version_node(Reader& reader) {
  const std::size_t start = reader.offset();
  const std::uint16_t length = reader.u16();
  const std::uint16_t value_length = reader.u16();
  VersionNode node;
  node.is_text = reader.u16() == 1;
  node.key = reader.text_from(reader.u16());
  reader.align4();
  // A text value's length counts UTF-16 units, a binary one's bytes.
  const auto value = reader.take(node.is_text ? value_length * std::size_t{2} : value_length);
  node.value.assign(value.begin(), value.end());
  reader.align4();
  while (reader.offset() < start + length) {
    node.children.push_back(read_version_node(reader));
    reader.align4();
  }
  return node;
}

// The width and height of a PNG, and whether it holds 8-bit RGBA (32 bits a pixel).
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool rgba8 = false;
};

std::optional<PngHeader> read_png_header(std::span<const std::uint8_t> png) {
  constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature, then the IHDR chunk: length, type, width, height, bit depth, colour type.
  if (png.size() < 26 || !std::ranges::equal(png.first(8), signature) ||
      !std::ranges::equal(png.subspan(12, 4), std::string_view("IHDR"))) {
    return std::nullopt;
  }
  const auto big_endian = [&](std::size_t at) {
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
           std::uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  constexpr std::uint8_t colour_type_rgba = 6;
  return PngHeader{big_endian(16), big_endian(20), png[24] == 8 && png[25] == colour_type_rgba};
}

// One image of an icon group: its directory entry, which names the RT_ICON resource.
struct IconEntry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t palette_size = 0;
  std::uint16_t planes = 0;
  std::uint16_t bits = 0;
  std::uint32_t bytes = 0;
  std::uint16_t id = 0;
};

std::vector<IconEntry> read_icon_group(const Resource& group) {
  Reader reader(group.data);
  if (reader.u16() != 0 || reader.u16() != 1) throw std::runtime_error("not an icon group");
  std::vector<IconEntry> entries(reader.u16());
  // A width or height of 256 does not fit the byte and is stored as 0.
  const auto pixels = [](std::uint8_t stored) { return stored == 0 ? 256u : stored; };
  for (IconEntry& entry : entries) {
    entry.width = pixels(reader.u8());
    entry.height = pixels(reader.u8());
    entry.palette_size = reader.u8();
    reader.u8();  // reserved
    entry.planes = reader.u16();
    entry.bits = reader.u16();
    entry.bytes = reader.u32();
    entry.id = reader.u16();
  }
  if (!reader.at_end()) throw std::runtime_error("icon group longer than its entries");
  return entries;
}

class WindowsIconGroup : public testing::Test {
 protected:
  void SetUp() override {
    const Resource* group = find_resource(RT_GROUP_ICON, 32512);
    ASSERT_NE(group, nullptr);
    entries_ = read_icon_group(*group);
  }

  std::vector<IconEntry> entries_;
};

TEST_F(WindowsIconGroup, HoldsSixThirtyTwoBitPngImagesInOrder) {
  constexpr std::array<std::uint32_t, 6> sizes{32, 16, 24, 48, 64, 256};
  ASSERT_EQ(entries_.size(), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "image " << i << ", " << sizes[i] << " px");
    const IconEntry& entry = entries_[i];
    EXPECT_EQ(entry.width, sizes[i]);
    EXPECT_EQ(entry.height, sizes[i]);
    EXPECT_EQ(entry.palette_size, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bits, 32);

    const Resource* image = find_resource(RT_ICON, entry.id);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data.size(), entry.bytes);
    const std::optional<PngHeader> png = read_png_header(image->data);
    if (!png) {
      ADD_FAILURE() << "not stored as PNG";
      continue;
    }
    EXPECT_EQ(png->width, sizes[i]);
    EXPECT_EQ(png->height, sizes[i]);
    EXPECT_TRUE(png->rgba8) << "not 8-bit RGBA";
  }
}

// The .ico is made together with the bundle PNGs; images that differ mean it is out of date.
TEST_F(WindowsIconGroup, ImagesAreTheBundleIcons) {
  ASSERT_EQ(entries_.size(), 6u);
  const std::filesystem::path icons = QUORVANE_ICONS_DIR;
  const std::array<std::pair<std::size_t, const char*>, 2> bundle{
      {{0, "32x32.png"}, {5, "128x128@2x.png"}}};
  for (const auto& [index, file] : bundle) {
    const Resource* image = find_resource(RT_ICON, entries_[index].id);
    ASSERT_NE(image, nullptr) << file;
    EXPECT_TRUE(image->data == read_file(icons / file)) << file << " differs";
  }
}

class WindowsVersionBlock : public testing::Test {
 protected:
  void SetUp() override {
    const Resource* version = find_resource(RT_VERSION, 1);
    ASSERT_NE(version, nullptr);
    Reader reader(version->data);
    root_ = read_version_node(reader);
    ASSERT_EQ(root_.key, "VS_VERSION_INFO");
  }

  VersionNode root_;
};

TEST_F(WindowsVersionBlock, FixedPartIsVersion1250OfAnApplication) {
  Reader fixed(root_.value);
  EXPECT_EQ(fixed.u32(), 0xFEEF04BDu);  // signature
  fixed.u32();                          // structure version
  // Versions are two 32-bit halves: major.minor, then patch.build.
  EXPECT_EQ(fixed.u32(), 0x0001'0002u);  // file version
  EXPECT_EQ(fixed.u32(), 0x0005'0000u);
  EXPECT_EQ(fixed.u32(), 0x0001'0002u);  // product version
  EXPECT_EQ(fixed.u32(), 0x0005'0000u);
  fixed.u32();                 // flags mask
  EXPECT_EQ(fixed.u32(), 0u);  // flags: no debug, pre-release or patched build
  fixed.u32();                 // operating system
  EXPECT_EQ(fixed.u32(), 1u);  // file type: VFT_APP
}

TEST_F(WindowsVersionBlock, OneLanguageNeutralUnicodeStringTable) {
  const VersionNode* strings = root_.child("StringFileInfo");
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->children.size(), 1u);
  const VersionNode& table = strings->children.front();
  EXPECT_EQ(table.key, "000004b0");

  std::map<std::string, std::string> values;
  for (const VersionNode& entry : table.children) {
    EXPECT_TRUE(entry.is_text) << entry.key;
    values[entry.key] = entry.text();
  }
  const std::map<std::string, std::string> expected{{"ProductVersion", "1.2.5"},
                                                    {"FileVersion", "1.2.5"},
                                                    {"FileDescription", "Quorvane"},
                                                    {"ProductName", "Quorvane"}};
  EXPECT_EQ(values, expected);
}

TEST_F(WindowsVersionBlock, TranslationIsLanguageNeutralInCodePage1200) {
  const VersionNode* var = root_.child("VarFileInfo");
  ASSERT_NE(var, nullptr);
  const VersionNode* translation = var->child("Translation");
  ASSERT_NE(translation, nullptr);
  Reader reader(translation->value);
  EXPECT_EQ(reader.u16(), 0);     // language
  EXPECT_EQ(reader.u16(), 1200);  // code page
  EXPECT_TRUE(reader.at_end());
}

TEST(WindowsResources, ManifestDependsOnCommonControls6) {
  const Resource* manifest = find_resource(RT_MANIFEST, 1);
  ASSERT_NE(manifest, nullptr);
  const std::string text(manifest->data.begin(), manifest->data.end());
  const std::size_t begin = text.find("<dependentAssembly>");
  const std::size_t end = text.find("</dependentAssembly>");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string dependency = text.substr(begin, end - begin);
  for (const char* attribute : {R"(type="win32")", R"(name="Microsoft.Windows.Common-Controls")",
                                R"(version="6.0.0.0")", R"(processorArchitecture="*")",
                                R"(publicKeyToken="6595b64144ccf1df")", R"(language="*")"}) {
    EXPECT_NE(dependency.find(attribute), std::string::npos) << attribute;
  }
}

}  // namespace
