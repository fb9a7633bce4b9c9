// The game's settings block (GameHeader) and the choice of its course.
#pragma once
#include <cstdint>

#include "course/load/course_list.h"

class RecordBuffer;

// The game's settings block and its place in the round; copied whole from
// one game to the next.
struct GameHeader {
  uint16_t courseIndex = 0;  // in the course list
  uint16_t pinPlacement = 0;
  uint16_t currentHole = 0;  // from 0; the hole file is this + 1
  // The course's strings; its folder is the course's key.
  CourseListEntry courseEntry{};

  uint16_t currentRound = 0;   // from 0
  uint16_t currentPlayer = 0;  // roster slot of the player at the ball
  uint16_t rounds = 1;     // rounds of the game
  uint16_t firstHole = 0;  // first hole of a round, from 0
  uint16_t holeCount = 1;  // holes of a round

  // The stored header of saved games and game streams (saved_game.cpp):
  // seven numbers, then the course's first three strings. Reading looks
  // the course up again by its folder; the file form selects it (1 when
  // that fails), the stream form only keeps its index.
  int WriteToFile(RecordBuffer* file) const;
  int ReadFromFile(RecordBuffer* file);
  int WriteToStream(RecordBuffer* stream) const;
  int ReadFromStream(RecordBuffer* stream);
};

// Copies the list's course at index into the header and points the course
// folders at it; 0 when there is no such course.
int SetCurrentCourseIndex(GameHeader* header, int32_t index);
// By the course's folder name (its key); 0 when no course has it.
int SetCurrentCourse(GameHeader* header, const char* name, int isFullName);
