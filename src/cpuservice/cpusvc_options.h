// Boolean options of a CPU service: the ".xsw" option files and the "-X"/"-Z" words of the
// debugger's CPU_SERVICE_ARGS.
//
// The option table belongs to the CPU service: names (count texts, a null entry matches nothing)
// and flags (count bytes, 0 off and 1 on) that these functions write. An option is named by its
// name, compared without ASCII case (the first match counts), or by its index in decimal. Nothing
// here prints: missing files, unknown names and lines without a value are passed over.
#pragma once
#include <stdint.h>

// The index of the option that text names (a decimal index, else a name); false when none.
bool findBoolOption(const char *text, const char *const *names, int count, int *index);
// One line of an option file: a name or index, white space, then a decimal value that switches
// the option on when any of its digits is not 0. Comments ('#'), empty lines and lines without a
// value change nothing.
void applyBoolOptionLine(const char *line, const char *const *names, uint8_t *flags, int count);
// Every line of the file at path, the last setting of an option winning.
void readSwitchFile(const char *path, const char *const *names, uint8_t *flags, int count);
// A word "-X<option>" switches the option on, "-Z<option>" off; any other word changes nothing.
void applyBoolOptionArg(const char *word, const char *const *names, uint8_t *flags, int count);
// The file named after the program with the extension ".xsw" from the program, site-default,
// installation configuration and user configuration directories, each overriding the one before
// (none without a program name), then the "-X"/"-Z" words of argv in order.
void readSwitchFiles(const char *const *names, uint8_t *flags, int count, int argc, char *const *argv);
