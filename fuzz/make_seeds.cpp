// Writes the seed corpora of the fuzz targets with the library's own writers:
//   make_seeds DIR   ->  DIR/<target>/seed_<n>
// The inputs follow each target's FuzzedDataProvider layout: texts from the front (a random-length
// text ends at a backslash followed by another character; "\\\\" stands for one backslash), single
// choice bytes from the back, the last byte first.
#include <sys/stat.h>

#include <random>
#include <stdio.h>
#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_process.h"
#include "stp/stp_ascii.h"
#include "stp/stp_message.h"
#include "target/gadr.h"
#include "util/ut_bytebuffer.h"

namespace {

std::string out_dir;

void write_seed(const std::string &target, int n, const std::string &bytes) {
  std::string dir = out_dir + "/" + target;
  mkdir(dir.c_str(), 0755);
  std::string path = dir + "/seed_" + std::to_string(n);
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) {
    perror(path.c_str());
    exit(1);
  }
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

// A text as ConsumeRandomLengthString reads it.
std::string front_text(const std::string &text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\\')
      out += '\\';
  }
  return out + "\\E";
}

// Choice bytes in the order the target consumes them, placed at the back.
std::string back_bytes(const std::vector<uint8_t> &choices) { return std::string(choices.rbegin(), choices.rend()); }

std::string packet_bytes(STPMessage *m, uint32_t sequence) {
  m->setSequence(sequence);
  uint32_t header = 0, body = 0;
  const uint8_t *packet = m->getPacket(&header, &body);
  std::string bytes(reinterpret_cast<const char *>(packet), header + body);
  while (bytes.size() % 4)
    bytes += '\0';
  delete m;
  return bytes;
}

STPMessage *binary_message(int variant, uint32_t flags) {
  STPMessage *m = new STPMessage(1, 2, STP_KIND_BINARY, 7, 0, flags, 0x10001, 1);
  m->putU4(1, 0x12345678);
  m->putString(2, variant ? "text with a \\ and \"quotes\"" : "");
  m->putU8(3, uint64_t(0x0102030405060708));
  m->putU1(4, 9);
  m->putU2(5, 0xBEEF);
  m->putF8(6, 2.5);
  m->putF4(7, -1.5f);
  uint32_t outer = m->beginStruct(8);
  m->putU4(1, 5);
  uint32_t inner = m->beginStruct(2);
  m->putString(3, "deep");
  m->endStruct(inner);
  m->endStruct(outer);
  uint16_t shorts[] = {1, 2, 3, 4, 5};
  m->putArray(9, shorts, 5, 2);
  uint64_t longs[] = {1, 0xFFFFFFFFFFull};
  m->putCountedArray(10, longs, 2, 8);
  uint32_t list = m->beginArray(11);
  m->putU4(STP_FIELD_ELEMENT_COUNT, 2);
  m->putString(STP_FIELD_ELEMENT, "one");
  m->putString(STP_FIELD_ELEMENT, nullptr);
  m->endArray(list);
  return m;
}

STPMessage *ascii_message() {
  STPMessage *m = asciiNewMessage("REQ");
  asciiPutU4(m, "id", 7);
  asciiPutU8(m, "big", 0x123456789ull);
  asciiPutString(m, "name", "a \"quoted\" \\ name\n");
  asciiPutString(m, "null", nullptr);
  asciiPutToken(m, "t", "token");
  asciiBeginNamedArray(m, "list", 3);
  for (uint32_t i = 1; i <= 3; ++i)
    asciiPutHex(m, i * 16);
  asciiEndArray(m);
  asciiBeginNamedStruct(m, "grp");
  asciiPutU4(m, "a", 1);
  asciiBeginNamedArray(m, "names", -1);
  asciiPutQuoted(m, "x ] y");
  asciiEndArray(m);
  asciiEndStruct(m);
  return m;
}

std::string ascii_text(STPMessage *m) {
  uint32_t used = m->buffer.writePos();
  std::string text(reinterpret_cast<const char *>(asciiBody(m)), used - STP_HEADER_LENGTH);
  delete m;
  return text;
}

// Random choice bytes for the op-driven targets, the same on every run.
std::vector<uint8_t> choices(std::mt19937 &rng, size_t n) {
  std::vector<uint8_t> bytes(n);
  for (uint8_t &b : bytes)
    b = static_cast<uint8_t>(rng());
  return bytes;
}

void stp_seeds() {
  std::string two = packet_bytes(binary_message(1, 0), 2) + packet_bytes(binary_message(0, STP_FLAG_LOW_WORD_FIRST), 3);
  std::string ascii = packet_bytes(ascii_message(), 4);
  write_seed("stp_stream_fuzz", 0, std::string(1, '\x03') + two);
  write_seed("stp_stream_fuzz", 1, std::string(1, '\x00') + ascii + two);
  write_seed("stp_stream_fuzz", 2, std::string(1, '\x10') + two.substr(0, 40));

  std::mt19937 rng(1);
  for (int n = 0; n < 6; ++n) {
    uint32_t flags = n % 2 ? STP_FLAG_LOW_WORD_FIRST : 0;
    std::string packet = packet_bytes(binary_message(n % 3, flags), 2);
    std::string body = packet.substr(STP_HEADER_LENGTH);
    std::vector<uint8_t> ops = {static_cast<uint8_t>(flags ? 1 : 0), 63};
    std::vector<uint8_t> more = choices(rng, 200);
    ops.insert(ops.end(), more.begin(), more.end());
    write_seed("stp_binary_fuzz", n, front_text(body) + back_bytes(ops));
  }

  std::string text = ascii_text(ascii_message());
  for (int n = 0; n < 6; ++n) {
    std::vector<uint8_t> ops = {63};
    std::vector<uint8_t> more = choices(rng, 200);
    ops.insert(ops.end(), more.begin(), more.end());
    write_seed("stp_ascii_fuzz", n, front_text(n % 2 ? text : text.substr(4)) + back_bytes(ops));
  }
}

void bytebuffer_seeds() {
  std::mt19937 rng(2);
  for (int n = 0; n < 4; ++n) {
    UTByteBuffer b;
    b.lowWordFirst = n % 2;
    b.putU8(1);
    b.putU16(0x0203);
    b.putU32(0x04050607);
    b.putU64Value(0x08090A0B0C0D0E0Full);
    b.putString("a string");
    b.putString(nullptr);
    uint32_t words[] = {1, 2, 3};
    b.putCountedArray(words, 3, 4);
    b.putDouble(1.25);
    b.putBytes("line one\r\nline two\r\n\rthree");
    std::string bytes(b.writePos(), '\0');
    b.setReadPos(0);
    b.getArray(&bytes[0], b.writePos(), 1);
    std::vector<uint8_t> ops = {static_cast<uint8_t>(n % 2), 63, static_cast<uint8_t>(n * 3)};
    std::vector<uint8_t> more = choices(rng, 200);
    ops.insert(ops.end(), more.begin(), more.end());
    write_seed("bytebuffer_fuzz", n, front_text(bytes) + back_bytes(ops));
  }
}

void text_seeds() {
  int n = 0;
  auto seed = [&](int reader, int base, const std::string &text) {
    write_seed("general_text_fuzz", n++, text + back_bytes({static_cast<uint8_t>(reader), static_cast<uint8_t>(base + 1)}));
  };
  for (const char *number : {"  -0x7fffffffffffffff", "0777", "+123456789012345678901", "zz", "\t\b 42xyz"})
    seed(0, 0, number);
  seed(0, 16, "0xDEADbeef");
  seed(1, 0, "first line\r\nsecond\rthird\n\nlast");
  seed(2, 0, "  # comment\n\tkey value # trailing\n\n   \nend");
  seed(3, 0, " words\tsplit\n by  blanks ");
  char *escaped = gen_escape_c("tab\there \"quote\" back\\slash \x01\x7f\xff");
  seed(4, 0, escaped);
  gen_free_fn(escaped);
  char *quoted = gen_dquote("it's \"quoted\"");
  seed(4, 0, quoted);
  gen_free_fn(quoted);
  char *hex = gen_hex_encode("\x00\x01\xab\xff", 4);
  seed(5, 0, hex);
  gen_free_fn(hex);
  std::string line = "\"C:\\\\Program Files\\\\tool.exe\"";
  for (const char *arg : {"plain", "with space", "quote\"inside", "back\\\\slashes\\\\", ""}) {
    char *q = gen_quote_arg(arg);
    line += std::string(" ") + q;
    gen_free_fn(q);
  }
  seed(6, 0, line);
  seed(6, 0, "a\nb c\n\"d\"\n\\\\\"");
}

void path_seeds() {
  int n = 0;
  for (const char *a : {"/a/./b//../c/", "a/../..", "", "C:\\work\\src\\..\\x.c", "\\\\server\\share\\f.txt",
                        "/usr/lib/libx.so.1.2", "~/dir/file.tar.gz", "../../b"}) {
    write_seed("path_fuzz", n, front_text(a) + (n % 2 ? "/usr/lib" : ".txt"));
    ++n;
  }
}

void gadr_seeds() {
  int n = 0;
  const gadr values[] = {{0x3456789a, 0x12}, {0, 0}, {0xFFFFFFFF, 0xFFFFFFFF}, {0x10000, 0}};
  for (const gadr &a : values) {
    for (char separator : {'\0', '_'}) {
      char buffer[64];
      gadr_format_hex(&a, buffer, 0, separator);
      std::string text = std::string(buffer) + " 0x1234 " + buffer;
      // mode and scale bytes from the back, then the two words.
      std::string back = back_bytes({static_cast<uint8_t>(n % 5), 4});
      std::string words(8, '\0');
      for (int i = 0; i < 4; ++i) {
        words[i] = static_cast<char>(a.high >> (8 * i));
        words[4 + i] = static_cast<char>(a.low >> (8 * i));
      }
      write_seed("gadr_fuzz", n++, text + words + back);
    }
  }
}

void argument_file_seeds() {
  write_seed("argument_files_fuzz", 0, std::string("\x00", 1) + "# switches\nAlpha 1\n  Beta   0\nbad\nGamma +5 trailing\n");
  write_seed("argument_files_fuzz", 1, std::string("\x01", 1) + "  -a b\n\n-remove_atatfile\nc");
  write_seed("argument_files_fuzz", 2, std::string("\x01", 1) + "-x\r\n-y\r\n@@nested\n");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  out_dir = argv[1];
  mkdir(out_dir.c_str(), 0755);
  stp_seeds();
  bytebuffer_seeds();
  text_seeds();
  path_seeds();
  gadr_seeds();
  argument_file_seeds();
  return 0;
}
