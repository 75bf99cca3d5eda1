// The load resistances the user has entered: a singly linked list of float
// values in ohms with a read cursor. Results: 0 success, -1 nothing to return,
// -2 no memory for an entry or no entry at the position.
#pragma once

#include <cstdint>

namespace generator {

class C_Rezist {
 public:
  C_Rezist() = default;
  ~C_Rezist();
  C_Rezist(const C_Rezist&) = delete;
  C_Rezist& operator=(const C_Rezist&) = delete;

  int First(float* value);
  int Next(float* value);
  std::uint32_t Count() const { return count_; }
  int PushFront(float value);
  // Appends in constant time.
  int PushBack(float value);
  // Removes the entry at `position`, counted from 1.
  int Remove(int position);
  int Clear();

 private:
  struct Entry {
    float value;
    Entry* next;
  };
  std::uint32_t count_ = 0;
  Entry* cursor_ = nullptr;
  Entry* head_ = nullptr;
  Entry* tail_ = nullptr;  // the last entry: appending does not walk the list
};

}  // namespace generator
