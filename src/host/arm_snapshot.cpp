// The snapshot reader: one record per line, every number checked, memory bounded.
#include "host/arm_snapshot.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <sstream>

#include "host/host_file.h"

namespace {

// Tokens of one line; a reader that never moves past the end.
class LineReader {
public:
  explicit LineReader(const std::string &line) : in_(line) {}
  bool word(std::string *out) { return static_cast<bool>(in_ >> *out); }
  bool number(int64_t *out) {
    std::string w;
    if (!word(&w) || w.empty())
      return false;
    const char *s = w.c_str();
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(s, &end, 0);
    if (*s == '-' && (s[1] == '0' && (s[2] == 'x' || s[2] == 'X')))
      return false;
    if (errno || *end || end == s)
      return false;
    *out = v;
    return true;
  }
  bool u32(uint32_t *out) {
    int64_t v;
    if (!number(&v) || v < 0 || v > 0xffffffffLL)
      return false;
    *out = static_cast<uint32_t>(v);
    return true;
  }
  bool i32(int32_t *out) {
    int64_t v;
    if (!number(&v) || v < INT32_MIN || v > INT32_MAX)
      return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  // The next word must be key, followed by a value.
  bool keyed(const char *key, uint32_t *out) { return expect(key) && u32(out); }
  bool keyedSigned(const char *key, int32_t *out) { return expect(key) && i32(out); }
  bool expect(const char *key) {
    std::string w;
    return word(&w) && w == key;
  }
  bool atEnd() {
    std::string w;
    return !(in_ >> w);
  }
  // Rest of the line after one blank, as a name.
  bool rest(std::string *out) {
    in_ >> std::ws;
    std::getline(in_, *out);
    return !out->empty();
  }

private:
  std::istringstream in_;
};

struct Parser {
  ArmSnapshot *snap;
  size_t bytes = 0;
  bool ended = false;

  const char *line(LineReader &in, const std::string &kind) {
    if (kind == "snapshot")
      return in.word(&snap->name) && in.atEnd() ? nullptr : "bad snapshot name";
    if (kind == "os") {
      std::string w;
      if (!in.word(&w) || (w != "linux" && w != "bare") || !in.atEnd())
        return "os must be linux or bare";
      snap->bareMetal = w == "bare";
      return nullptr;
    }
    if (kind == "archclass")
      return in.u32(&snap->archClass) && snap->archClass <= 14 && in.atEnd() ? nullptr : "bad archclass";
    if (kind == "reg") {
      uint32_t n, v;
      if (!in.u32(&n) || n > 0xffff || !in.u32(&v) || !in.atEnd())
        return "bad register";
      snap->regs[n] = v;
      return nullptr;
    }
    if (kind == "special") {
      uint32_t v;
      return in.expect("adrStartHigh") && in.u32(&v) && in.atEnd() ? (snap->adrStartHigh = v, nullptr)
                                                                   : "bad special address";
    }
    if (kind == "section")
      return section(in);
    if (kind == "proc")
      return proc(in);
    if (kind == "offset")
      return offset(in);
    if (kind == "mem")
      return memory(in);
    if (kind == "frame")
      return frame(in);
    if (kind == "end") {
      ended = true;
      return in.atEnd() ? nullptr : "text after end";
    }
    return "unknown record";
  }

  const char *section(LineReader &in) {
    ArmSnapshotSection s;
    if (!in.u32(&s.start) || !in.u32(&s.end) || s.end < s.start || !in.rest(&s.name))
      return "bad section";
    snap->sections.push_back(s);
    return nullptr;
  }

  const char *proc(LineReader &in) {
    ArmSnapshotProc p;
    uint32_t thumb, debug;
    if (!in.u32(&p.start) || !in.u32(&p.end) || p.end < p.start || !in.keyed("thumb", &thumb) || thumb > 1 ||
        !in.keyed("debug", &debug) || debug > 1 || !in.keyedSigned("framesize", &p.frameSize) ||
        !in.keyed("rsm", &p.rsm) || p.rsm > 0xffff || !in.keyed("fsm", &p.fsm) ||
        !in.keyedSigned("rso", &p.rso) || !in.rest(&p.name))
      return "bad procedure";
    p.thumb = thumb != 0;
    p.debug = debug != 0;
    snap->procs.push_back(p);
    return nullptr;
  }

  const char *offset(LineReader &in) {
    uint32_t off, reg;
    if (snap->procs.empty())
      return "offset before any procedure";
    if (!in.u32(&off) || !in.u32(&reg) || reg > 15 || !in.atEnd())
      return "bad stack offset";
    auto &offsets = snap->procs.back().offsets;
    if (!offsets.empty() && offsets.back().first > off)
      return "stack offsets out of order";
    offsets.emplace_back(off, reg);
    return nullptr;
  }

  const char *memory(LineReader &in) {
    uint32_t address;
    std::string hex;
    if (!in.u32(&address) || !in.word(&hex) || !in.atEnd() || hex.size() % 2 != 0)
      return "bad memory line";
    size_t n = hex.size() / 2;
    if (n > 0xffffffffu - address + 1u || (n == 0))
      return "memory runs past the end of the address space";
    if (bytes + n > kArmSnapshotMaxBytes)
      return "too much memory";
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; i++) {
      int byte = debughost::host_hex_byte(&hex[2 * i]);
      if (byte < 0)
        return "bad hex digit";
      data[i] = static_cast<uint8_t>(byte);
    }
    bytes += n;
    place(address, data);
    return nullptr;
  }

  // Stores a run, merging it with the run it continues (the usual case: lines in order); later
  // bytes win where runs overlap.
  void place(uint32_t address, const std::vector<uint8_t> &data) {
    auto &mem = snap->memory;
    auto it = mem.upper_bound(address);
    if (it != mem.begin()) {
      auto prev = std::prev(it);
      uint64_t prevEnd = uint64_t(prev->first) + prev->second.size();
      if (prevEnd >= address) {
        size_t at = address - prev->first;
        if (at + data.size() > prev->second.size())
          prev->second.resize(at + data.size());
        std::copy(data.begin(), data.end(), prev->second.begin() + at);
        absorb(prev);
        return;
      }
    }
    absorb(mem.emplace(address, data).first);
  }

  // Folds the runs that start inside it into it.
  void absorb(std::map<uint32_t, std::vector<uint8_t>>::iterator run) {
    auto &mem = snap->memory;
    for (auto next = std::next(run); next != mem.end();) {
      uint64_t end = uint64_t(run->first) + run->second.size();
      if (next->first > end)
        break;
      size_t at = next->first - run->first;
      if (at + next->second.size() > run->second.size()) {
        size_t keep = run->second.size() - at;
        run->second.insert(run->second.end(), next->second.begin() + keep, next->second.end());
      }
      next = mem.erase(next);
    }
  }

  const char *frame(LineReader &in) {
    ArmSnapshotFrame f;
    uint32_t n;
    if (!in.u32(&n) || n != snap->frames.size())
      return "frames out of order";
    if (!in.keyed("pc", &f.pc) || !in.keyed("sp", &f.sp) || !in.keyed("r11", &f.r11) ||
        !in.keyed("cfa", &f.cfa) || !in.expect("kind") || !in.word(&f.kind) || !in.atEnd())
      return "bad frame";
    snap->frames.push_back(f);
    return nullptr;
  }
};

}  // namespace

bool ArmSnapshot::read(uint32_t address, uint32_t size, uint8_t *out) const {
  auto it = memory.upper_bound(address);
  if (it == memory.begin())
    return false;
  --it;
  uint64_t offset = address - it->first;
  if (offset + size > it->second.size())
    return false;
  memcpy(out, it->second.data() + offset, size);
  return true;
}

bool ArmSnapshot::readU32(uint32_t address, uint32_t *value) const {
  uint8_t b[4];
  if (!read(address, 4, b))
    return false;
  *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

bool ArmSnapshot::readU16(uint32_t address, uint32_t *value) const {
  uint8_t b[2];
  if (!read(address, 2, b))
    return false;
  *value = uint32_t(b[0]) | uint32_t(b[1]) << 8;
  return true;
}

const ArmSnapshotProc *ArmSnapshot::procAt(uint32_t address) const {
  auto it = std::upper_bound(procs.begin(), procs.end(), address,
                             [](uint32_t a, const ArmSnapshotProc &p) { return a < p.start; });
  // Symbols may overlap (aliases, a zero-sized one at a function's start): the nearest start
  // below the address whose range holds it.
  while (it != procs.begin()) {
    --it;
    if (address < it->end)
      return &*it;
  }
  return nullptr;
}

const ArmSnapshotSection *ArmSnapshot::sectionAt(uint32_t address) const {
  for (const auto &s : sections)
    if (address >= s.start && address < s.end)
      return &s;
  return nullptr;
}

bool arm_snapshot_parse(const char *text, size_t length, ArmSnapshot *out, std::string *error) {
  *out = ArmSnapshot();
  Parser parser{out};
  size_t pos = 0;
  unsigned lineNo = 0;
  while (pos < length) {
    const char *nl = static_cast<const char *>(memchr(text + pos, '\n', length - pos));
    size_t end = nl ? size_t(nl - text) : length;
    std::string line(text + pos, end - pos);
    pos = end + 1;
    lineNo++;
    if (line.empty() || line[0] == '#')
      continue;
    const char *why = nullptr;
    if (parser.ended) {
      why = "text after end";
    } else if (memchr(line.data(), '\0', line.size())) {
      why = "NUL in line";
    } else {
      LineReader in(line);
      std::string kind;
      why = in.word(&kind) ? parser.line(in, kind) : nullptr;
    }
    if (why) {
      *error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    }
  }
  if (!parser.ended) {
    *error = "line " + std::to_string(lineNo) + ": missing end";
    return false;
  }
  std::stable_sort(out->procs.begin(), out->procs.end(),
                   [](const ArmSnapshotProc &a, const ArmSnapshotProc &b) { return a.start < b.start; });
  return true;
}

bool arm_snapshot_load(const char *path, ArmSnapshot *out, std::string *error) {
  std::string text;
  if (!debughost::host_read_file(path, &text)) {
    *error = std::string(path) + ": cannot open";
    return false;
  }
  if (!arm_snapshot_parse(text.data(), text.size(), out, error)) {
    *error = std::string(path) + ": " + *error;
    return false;
  }
  return true;
}
