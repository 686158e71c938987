#include "host/arm_image.h"

#include <stdio.h>

#include <sstream>

#include "host/host_file.h"

namespace {

constexpr size_t kMaxBytesPerLine = 64;
// Bounds what one image may hold, whatever the file claims.
constexpr size_t kMaxImageBytes = 16u << 20;

bool parse_hex32(const std::string &word, uint32_t *value) {
  if (word.empty() || word.size() > 8)
    return false;
  uint32_t v = 0;
  for (char c : word) {
    int d = debughost::host_hex_digit(c);
    if (d < 0)
      return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

std::vector<std::string> fields_of(const std::string &line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string f;
  while (in >> f)
    fields.push_back(f);
  return fields;
}

// Start and end of a range in fields 1 and 2: start below end.
bool parse_range(const std::vector<std::string> &f, uint32_t *start, uint32_t *end, std::string *why) {
  if (!parse_hex32(f[1], start) || !parse_hex32(f[2], end)) {
    *why = "bad address";
    return false;
  }
  if (*start >= *end) {
    *why = "empty range";
    return false;
  }
  return true;
}

// Sets *why when the line is not one of the image's.
void parse_line(const std::vector<std::string> &f, ArmImage *image, std::string *why) {
  const std::string &key = f[0];
  if (key == "proc") {
    ModelProc p;
    if (f.size() != 5) {
      *why = "proc needs START END SUBCPU NAME";
      return;
    }
    if (!parse_range(f, &p.adr, &p.end, why))
      return;
    if (f[3] != "0" && f[3] != "1") {
      *why = "sub-CPU is 0 or 1";
      return;
    }
    p.subCpu = f[3] == "1";
    p.name = f[4];
    p.handle = static_cast<uint32_t>(image->procs.size() + 1);
    image->procs.push_back(p);
    return;
  }
  if (key == "code") {
    ArmImageRange r;
    if (f.size() != 4 || (f[3] != "a32" && f[3] != "thumb")) {
      *why = "code needs START END a32|thumb";
      return;
    }
    if (!parse_range(f, &r.start, &r.end, why))
      return;
    r.thumb = f[3] == "thumb";
    image->code.push_back(r);
    return;
  }
  if (key == "bytes") {
    uint32_t address = 0;
    if (f.size() != 3 || !parse_hex32(f[1], &address)) {
      *why = "bytes needs ADDRESS HEX";
      return;
    }
    const std::string &hex = f[2];
    size_t n = hex.size() / 2;
    if (hex.size() % 2 != 0 || n == 0 || n > kMaxBytesPerLine) {
      *why = "bytes holds 1 to 64 bytes of two hex digits";
      return;
    }
    if (address > UINT32_MAX - (n - 1)) {
      *why = "bytes wrap past the end of the address space";
      return;
    }
    if (image->bytes.size() + n > kMaxImageBytes) {
      *why = "image too large";
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      int byte = debughost::host_hex_byte(&hex[2 * i]);
      if (byte < 0) {
        *why = "bad hex digit";
        return;
      }
      image->bytes[address + static_cast<uint32_t>(i)] = static_cast<uint8_t>(byte);
    }
    return;
  }
  *why = "unknown line \"" + key + "\"";
}

}  // namespace

bool arm_image_parse(const std::string &text, ArmImage *image, std::string *error) {
  *image = ArmImage();
  bool header = false;
  size_t number = 0, at = 0;
  while (at < text.size()) {
    size_t stop = text.find('\n', at);
    if (stop == std::string::npos)
      stop = text.size();
    std::string line = text.substr(at, stop - at);
    at = stop + 1;
    ++number;
    std::vector<std::string> f = fields_of(line);
    if (f.empty() || f[0][0] == '#')
      continue;
    std::string why;
    if (header) {
      parse_line(f, image, &why);
    } else {
      header = f.size() == 2 && f[0] == "image" && f[1] == "1";
      if (!header)
        why = "not an image (no \"image 1\")";
    }
    if (!why.empty()) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  if (!header) {
    *error = "not an image (no \"image 1\")";
    return false;
  }
  return true;
}

bool arm_image_read(const std::string &path, ArmImage *image, std::string *error) {
  std::string text;
  if (!debughost::host_read_file(path, &text)) {
    *error = "cannot read " + path;
    return false;
  }
  if (!arm_image_parse(text, image, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

void arm_image_load(const ArmImage &image, ArmTargetModel *model) {
  for (const auto &b : image.bytes)
    model->memory[b.first] = b.second;
  for (const ModelProc &p : image.procs)
    model->proc(p.adr, p.end, p.name, p.subCpu);
  for (const ArmImageRange &r : image.code)
    model->subCpuRanges.push_back({r.start, r.end, r.thumb ? 1u : 0u});
}
