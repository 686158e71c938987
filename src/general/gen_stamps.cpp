// Reading the stamp fields, the version number and the version text.
#include "general/gen_stamps.h"

#include <string.h>

#include "general/gen_format.h"
#include "general/gen_number.h"
#include "general/gen_release.h"
#include "general/gen_string.h"

namespace {

const char kMarker[] = "@(#)";
const size_t kMarkerLength = 4;
const char kVersionPlaceholder[] = "2000    ";
const size_t kVersionBlankFrom = 40;

struct VersionCache {
  int major = 0, minor = 0, patch = 0;
};
VersionCache version_cache;
char version_text_buffer[132];

// Only blanks or NULs from offset `from` to the end of the field.
bool blank_from(const char *field, size_t from) {
  for (size_t i = from; i < GEN_STAMP_FIELD_SIZE; ++i)
    if (field[i] != ' ' && field[i] != '\0')
      return false;
  return true;
}

const char *field_text(const char *field) {
  return strncmp(field, kMarker, kMarkerLength) == 0 ? field + kMarkerLength : field;
}

// A labelled stamp is its placeholder while the label begins the text and nothing follows it.
const char *labelled_stamp(const char *field, const char *label, int form) {
  const char *text = field_text(field);
  if (form == 1)
    return text;
  if (form != 3)
    return field;
  size_t label_length = strlen(label);
  if (strncmp(text, label, label_length) == 0 &&
      blank_from(field, static_cast<size_t>(text - field) + label_length))
    return nullptr;
  return text;
}

// The text after the producer's name and ", "; null when there is none.
const char *version_part(void) {
  const char *text = field_text(gen_stamps->version);
  const char *comma = strstr(text, ", ");
  return comma ? comma + 2 : nullptr;
}

int nonnegative(uint32_t value, bool *usable) {
  int as_int = static_cast<int>(value);
  if (as_int < 0) {
    *usable = false;
    return 0;
  }
  return as_int;
}

// Removes trailing blanks and tabs in place.
void trim_end(char *text) {
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
    text[--n] = '\0';
}

}  // namespace

const char *version_stamp(int form) {
  const char *field = gen_stamps->version;
  switch (form) {
    case 1:
      return field_text(field);
    case 2:
      return version_part();
    case 3: {
      const char *part = version_part();
      if (!part)
        return nullptr;
      bool placeholder = strncmp(part, kVersionPlaceholder, strlen(kVersionPlaceholder)) == 0 &&
                         blank_from(field, kVersionBlankFrom);
      return placeholder ? nullptr : part;
    }
    default:
      return field;
  }
}

const char *customer_version_stamp(int form) {
  return labelled_stamp(gen_stamps->customer, "[Customer version stamp space]", form);
}
const char *build_directory_stamp(int form) {
  return labelled_stamp(gen_stamps->directory, "[Directory]", form);
}
const char *vcinfo_stamp(int form) { return labelled_stamp(gen_stamps->vcinfo, "[VCInfo]", form); }

int64_t build_time_stamp(int index) {
  if (index < 0 || index > 9)
    return -1;
  const unsigned char *word = gen_stamps->build_times + 36 - 4 * index;
  return static_cast<int64_t>(static_cast<uint32_t>(word[0]) << 24 | static_cast<uint32_t>(word[1]) << 16 |
                              static_cast<uint32_t>(word[2]) << 8 | word[3]);
}

const char *gen_version_string(void) { return version_stamp(0); }

bool gen_parse_version(void) {
  VersionCache &cache = version_cache;
  if (cache.major > 0)
    return true;
  const char *part = version_stamp(2);
  const char *digit = part ? strpbrk(part, "0123456789") : nullptr;
  if (!digit) {
    cache.major = 7;
    return false;
  }
  char *end = nullptr;
  cache.major = static_cast<int>(gen_strtoul_checked(digit, &end, 0));
  if (cache.major <= 0) {
    cache.major = 7;
    return false;
  }
  bool usable = true;
  if (*end == '.') {
    cache.minor = nonnegative(gen_strtoul_checked(end + 1, &end, 0), &usable);
    if (*end == '.')
      cache.patch = nonnegative(gen_strtoul_checked(end + 1, &end, 0), &usable);
  }
  return usable;
}

int gen_get_version(int *minor, int *patch) {
  if (version_cache.major <= 0)
    gen_parse_version();
  if (minor)
    *minor = version_cache.minor;
  if (patch)
    *patch = version_cache.patch;
  return version_cache.major;
}

int gen_get_major_version(void) { return gen_get_version(nullptr, nullptr); }

const char *gen_version_text(bool short_form) {
  const char *part = version_stamp(2);
  if (part && !gen_is_blank_string(part)) {
    if (!short_form)
      return part;
    if (gen_strncaseprefix(part, "Version ", 8)) {
      gen_snprintf(version_text_buffer, sizeof version_text_buffer, "V%.120s", part + 8);
      trim_end(version_text_buffer);
      return version_text_buffer;
    }
  }
  int minor = 0, patch = 0;
  gen_parse_version();
  int major = gen_get_version(&minor, &patch);
  const char *prefix = short_form ? "V" : "Version ";
  if (patch != 0)
    gen_snprintf(version_text_buffer, sizeof version_text_buffer, "%s%d.%d.%d", prefix, major, minor, patch);
  else
    gen_snprintf(version_text_buffer, sizeof version_text_buffer, "%s%d.%d", prefix, major, minor);
  return version_text_buffer;
}

void gen_version_test_reset(void) {
  version_cache = VersionCache();
  gen_release_sequence_test_reset();
}
