// Build-time tool: writes a C++ source that compiles files into the program.
//
//   embed_assets assets <directory> <output.cpp> <header> <namespace::NAME>
//     Every file below the directory, keyed "/" and its path inside it, as one Brotli stream
//     (quality 11, 22-bit window), together with the content-security hash of each script
//     (".js"), as the hostkit::BuiltInAssets NAME.
//   embed_assets texts <output.cpp> <header> <namespace::NAME> <file>...
//     The files' texts, in the order given, as the std::array<std::string_view, N> NAME.
//
// The header declares NAME and the generated source includes it, so a declaration that no
// longer fits what is generated fails to compile.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

constexpr int BROTLI_QUALITY = 11;
constexpr int BROTLI_WINDOW_BITS = 22;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes brotli_compress(const Bytes& input) {
  // The bound of an empty input is one byte; leave room for the encoder's minimum.
  Bytes output(std::max<std::size_t>(BrotliEncoderMaxCompressedSize(input.size()), 16));
  std::size_t size = output.size();
  if (!BrotliEncoderCompress(BROTLI_QUALITY, BROTLI_WINDOW_BITS, BROTLI_MODE_GENERIC, input.size(),
                             input.data(), &size, output.data())) {
    throw std::runtime_error("Brotli compression failed");
  }
  output.resize(size);
  return output;
}

// The content-security form of a script's SHA-256 digest: 'sha256-<Base64>'.
std::string script_hash(const Bytes& script) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (!EVP_Digest(script.data(), script.size(), digest, &digest_size, EVP_sha256(), nullptr)) {
    throw std::runtime_error("SHA-256 failed");
  }
  std::string base64(4 * ((digest_size + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                  static_cast<int>(digest_size));
  return "'sha256-" + base64 + "'";
}

// One piece of a C++ string literal holding the bytes, quotes included.
std::string quoted(std::string_view text) {
  std::string literal = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '"') {
      literal += '\\';
      literal += c;
    } else if (byte == '\n') {
      literal += "\\n";
    } else if (byte < 0x20 || byte >= 0x7f) {
      // Always three octal digits, so a following digit cannot join the escape.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      literal += escape;
    } else {
      literal += c;
    }
  }
  return literal + "\"";
}

// A C++ string literal of the bytes, one piece for each line of the text.
std::string string_literal(std::string_view text) {
  if (text.empty()) return "\"\"";
  std::string literal;
  while (!text.empty()) {
    auto line_end = std::min(text.find('\n'), text.size() - 1) + 1;
    if (!literal.empty()) literal += "\n    ";
    literal += quoted(text.substr(0, line_end));
    text.remove_prefix(line_end);
  }
  return literal;
}

std::string byte_list(const Bytes& bytes) {
  std::string list;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char item[8];
    std::snprintf(item, sizeof item, "0x%02x,", bytes[i]);
    list += (i % 12 == 0) ? "\n    " : " ";
    list += item;
  }
  return list;
}

struct QualifiedName {
  std::string space;
  std::string name;
};

QualifiedName split_name(std::string_view qualified) {
  auto last = qualified.rfind("::");
  if (last == std::string_view::npos || last == 0) {
    throw std::runtime_error("the name needs its namespace: " + std::string(qualified));
  }
  return {std::string(qualified.substr(0, last)), std::string(qualified.substr(last + 2))};
}

std::string generated_prologue(std::string_view header) {
  return "// Generated at build time by hostkit/tools/embed_assets; edit its inputs instead.\n"
         "#include \"" +
         std::string(header) + "\"\n\n#include <array>\n#include <cstdint>\n#include <span>\n" +
         "#include <string_view>\n\n";
}

struct Asset {
  std::string key;
  Bytes decoded;
};

std::vector<Asset> collect_assets(const fs::path& directory) {
  std::vector<Asset> assets;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    auto relative = entry.path().lexically_relative(directory).generic_string();
    assets.push_back({"/" + relative, read_file(entry.path())});
  }
  // Byte order of the keys, so the output does not depend on the order of the directory.
  std::ranges::sort(assets, {}, &Asset::key);
  return assets;
}

std::string generate_assets(const fs::path& directory, std::string_view header,
                            const QualifiedName& name) {
  auto assets = collect_assets(directory);
  std::ostringstream out;
  out << generated_prologue(header) << "namespace {\n\n";
  std::string entries;
  std::string hashes;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const auto& asset = assets[i];
    out << "// " << asset.key << "\nconstexpr std::uint8_t stored_" << i << "[] = {"
        << byte_list(brotli_compress(asset.decoded)) << "\n};\n\n";
    entries += "    {" + string_literal(asset.key) + ", stored_" + std::to_string(i) + ", " +
               std::to_string(asset.decoded.size()) + "},\n";
    if (asset.key.ends_with(".js")) {
      hashes += "    " + string_literal(script_hash(asset.decoded)) + ",\n";
    }
  }
  // An empty array is not C++; an empty table is an empty span.
  if (entries.empty()) {
    out << "constexpr std::span<const hostkit::BuiltInAsset> entries;\n";
  } else {
    out << "constexpr hostkit::BuiltInAsset entries[] = {\n" << entries << "};\n";
  }
  if (hashes.empty()) {
    out << "constexpr std::span<const std::string_view> script_hashes;\n";
  } else {
    out << "constexpr std::string_view script_hashes[] = {\n" << hashes << "};\n";
  }
  out << "\n}  // namespace\n\nnamespace " << name.space
      << " {\n\nconstinit const hostkit::BuiltInAssets " << name.name
      << "{entries, script_hashes};\n\n}  // namespace " << name.space << "\n";
  return out.str();
}

std::string generate_texts(const std::vector<fs::path>& files, std::string_view header,
                           const QualifiedName& name) {
  std::ostringstream out;
  out << generated_prologue(header) << "namespace " << name.space
      << " {\n\nconstinit const std::array<std::string_view, " << files.size() << "> " << name.name
      << " = {\n";
  for (const auto& file : files) {
    auto bytes = read_file(file);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    out << "    // " << (file.parent_path().filename() / file.filename()).generic_string()
        << "\n    std::string_view(" << string_literal(text) << ", " << bytes.size() << "),\n";
  }
  out << "};\n\n}  // namespace " << name.space << "\n";
  return out.str();
}

int usage() {
  std::cerr << "usage: embed_assets assets <directory> <output.cpp> <header> <namespace::NAME>\n"
               "       embed_assets texts <output.cpp> <header> <namespace::NAME> <file>...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 5 && args[0] == "assets") {
      write_file(args[2], generate_assets(args[1], args[3], split_name(args[4])));
      return 0;
    }
    if (args.size() >= 4 && args[0] == "texts") {
      std::vector<fs::path> files(args.begin() + 4, args.end());
      write_file(args[1], generate_texts(files, args[2], split_name(args[3])));
      return 0;
    }
  } catch (const std::exception& error) {
    std::cerr << "embed_assets: " << error.what() << "\n";
    return 1;
  }
  return usage();
}
