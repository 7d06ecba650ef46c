/*
 * Builds a zip archive in a libzip memory buffer and returns its bytes, or an empty string when
 * the buffer or the archive cannot be set up.
 */
#pragma once
// A zip package of named parts, made in memory for the package readers.
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace fuzz_filters {

inline std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!buffer) return {};
  // zip_close gives up one reference to the buffer; this second one keeps it alive to be read
  // back.
  zip_source_keep(buffer);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  if (!zip) {
    zip_source_free(buffer);
    return {};
  }
  for (const auto& [name, content] : parts) {
    zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
    // The archive owns a source only once the add succeeds, so a refused one is freed here.
    if (source && zip_file_add(zip, name.c_str(), source, 0) < 0) zip_source_free(source);
  }
  std::string bytes;
  if (zip_close(zip) == 0 && zip_source_open(buffer) == 0) {
    char piece[65536];
    zip_int64_t n;
    while ((n = zip_source_read(buffer, piece, sizeof piece)) > 0) bytes.append(piece, static_cast<size_t>(n));
    zip_source_close(buffer);
  } else {
    zip_discard(zip);
  }
  zip_source_free(buffer);
  return bytes;
}

}  // namespace fuzz_filters
