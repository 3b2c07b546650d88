// souradnice_mark: a pupil's answer sheet marked by the module, with the rule
// the class's results keep (answer_right, pass/pass.h), so that the page holds
// no rule of its own. Its arguments and memory layout, in one place:
//
//   const int* souradnice_mark(const char* written, const int* points, int count)
//
//   written  2·count NUL-terminated UTF-8 texts back to back, row by row the
//            x and then the y as the pupil wrote them ("" for a blank field);
//   points   2·count int32, row by row the point's own x and then its y (as
//            souradnice_reading lists them, without the letters);
//   count    the rows, 0 to pass_shape::points (10).
//
// It returns count + 1 int32: how many rows are right, then 1 (right) or 0
// (wrong) for each row in turn; null when count is out of range. The answer
// is valid until the next call.
#pragma once

extern "C" const int* souradnice_mark(const char* written, const int* points, int count);
