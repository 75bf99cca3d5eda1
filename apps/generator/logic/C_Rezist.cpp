/*
 * Keeps floats in a singly linked list that owns its nodes and is read through one shared cursor.
 * First puts the cursor on the head and Next advances it, while PushFront and Remove may move it
 * too, so a read loop mixed with them can change its place.
 */
#include "apps/generator/logic/C_Rezist.h"

#include <new>

namespace generator {

// The list owns its entries: whatever Clear has not released goes here.
C_Rezist::~C_Rezist() { Clear(); }

int C_Rezist::First(float* value) {
  cursor_ = head_;
  if (cursor_ == nullptr) return -1;
  *value = cursor_->value;
  return 0;
}

int C_Rezist::Next(float* value) {
  // At the last entry the cursor stays put, so a later PushBack lets Next go on to the new entry.
  if (cursor_ == nullptr || cursor_->next == nullptr) return -1;
  cursor_ = cursor_->next;
  *value = cursor_->value;
  return 0;
}

int C_Rezist::PushFront(float value) {
  Entry* e = new (std::nothrow) Entry{value, head_};
  if (e == nullptr) return -2;
  if (head_ == nullptr) tail_ = e;
  head_ = e;
  cursor_ = e;
  ++count_;
  return 0;
}

int C_Rezist::PushBack(float value) {
  Entry* e = new (std::nothrow) Entry{value, nullptr};
  if (e == nullptr) return -2;
  if (head_ == nullptr) {
    head_ = e;
    cursor_ = e;
  } else {
    tail_->next = e;
  }
  tail_ = e;
  ++count_;
  return 0;
}

int C_Rezist::Remove(int position) {
  if (head_ == nullptr) return -1;
  if (position < 1) return -2;
  Entry* doomed = nullptr;
  if (position == 1) {
    doomed = head_;
    head_ = head_->next;
    cursor_ = head_;
    if (head_ == nullptr) tail_ = nullptr;
  } else {
    Entry* before = head_;
    // Stops at the entry before the doomed one: for position 3 the loop runs once and ends on
    // entry 2.
    for (int i = 2; i < position && before != nullptr; ++i) before = before->next;
    if (before == nullptr || before->next == nullptr) return -2;
    doomed = before->next;
    before->next = doomed->next;
    if (tail_ == doomed) tail_ = before;
    // The cursor must not keep pointing at the deleted entry.
    if (cursor_ == doomed) cursor_ = head_;
  }
  delete doomed;
  --count_;
  return 0;
}

int C_Rezist::Clear() {
  while (head_ != nullptr) {
    Entry* next = head_->next;
    delete head_;
    head_ = next;
  }
  cursor_ = nullptr;
  tail_ = nullptr;
  count_ = 0;
  return 0;
}

}  // namespace generator
