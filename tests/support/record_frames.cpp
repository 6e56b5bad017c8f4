/*
 * Builds frames of a 64-bit byte count in the machine's byte order, then the payload.
 */
#include "support/record_frames.h"

#include <cstdint>

std::string Frame(const std::string& bytes) {
  const uint64_t size = bytes.size();
  return std::string(reinterpret_cast<const char*>(&size), sizeof size) + bytes;
}

// The count is made anew: a 12-byte payload gives a consistent frame of 6.
std::string Truncated(const std::string& frame) {
  return Frame(frame.substr(sizeof(uint64_t), (frame.size() - sizeof(uint64_t)) / 2));
}

std::string Garbled(const std::string& frame) {
  return Frame(std::string(frame.size() - sizeof(uint64_t), '\xff'));
}
