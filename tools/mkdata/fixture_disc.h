// A course disc for the install tests: a second, small course "GLENFIX"
// (Glen Fixture, its descriptor, score card and picture, a block of filler
// data standing for its archives, and the marker that makes it play with
// the second field of professionals) in the disc's QRFPRO folder, written
// with the builder's own writers.
#pragma once
#include <cstdint>
#include <string>

namespace mkdata {

constexpr const char* kFixtureCourse = "GLENFIX";
constexpr const char* kFixtureCourseName = "Glen Fixture";
// The bytes of the filler file: the course's size is about this.
constexpr uint32_t kFixtureFillerBytes = 300 * 1024;
constexpr const char* kAltProfilesMarker = "course.bin";

// Writes the disc below root (root/QRFPRO/DATA/COURSES/GLENFIX); false after
// a message on standard error.
bool writefixturedisc(const std::string& root);

}  // namespace mkdata
