// Code images for `armsvc classify` and the stepping tests: a text file with the code bytes of a
// program, its procedures and the address ranges that hold instructions.
//
//   # comment                               (and empty lines)
//   image 1                                 first line that is neither
//   proc START END SUBCPU NAME              a procedure [START, END); SUBCPU 0 A32, 1 Thumb
//   code START END a32|thumb                instructions in [START, END)
//   bytes ADDRESS HEX                       1 to 64 bytes from ADDRESS, two hex digits each
//
// Numbers are hexadecimal (1 to 8 digits, no prefix), fields are separated by one or more blanks,
// and a range may not wrap past 0xffffffff. The reader checks every line and stops at the first
// fault, reporting "line N: reason". The image owns copies of everything read.
#pragma once
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "host/arm_target_model.h"

struct ArmImageRange {
  uint32_t start = 0, end = 0;
  bool thumb = false;
};

struct ArmImage {
  std::vector<ModelProc> procs;
  std::vector<ArmImageRange> code;
  std::map<uint32_t, uint8_t> bytes;
};

// False with *error set ("line N: reason") when the text is not an image.
bool arm_image_parse(const std::string &text, ArmImage *image, std::string *error);
// The same for a file; a file that cannot be read is an error too.
bool arm_image_read(const std::string &path, ArmImage *image, std::string *error);
// Puts the image's bytes and procedures into the model.
void arm_image_load(const ArmImage &image, ArmTargetModel *model);
