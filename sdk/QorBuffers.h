// Typed buffers of the board SDK: a record header, then a fixed-capacity array
// of one element type. Receivers learn the element type from the identifier.
#pragma once

#include <cstdint>
#include <new>

#include "sdk/QorErrors.h"
#include "sdk/QorTypes.h"

// The buffer owns `data` and releases it when destroyed. Invariants:
// length <= capacity; data null means capacity 0. Element access is not
// checked against the length or the capacity. A buffer is never copy-
// constructed (that would share the array); assignment copies the elements.
template <class T, std::uint32_t ID>
struct QorBufferType : QorBaseType {
  static constexpr std::uint32_t kType = ID;
  using value_type = T;

  T* data = nullptr;
  std::uint32_t length = 0;
  std::uint32_t capacity = 0;

  // Room for n elements, length 0. When the array cannot be allocated the
  // buffer stays empty (capacity 0) and a later Allocate tries again.
  explicit QorBufferType(std::uint32_t n) : QorBaseType(sizeof(QorBufferType), ID) {
    if (n == 0) return;
    data = new (std::nothrow) T[n]();
    if (data != nullptr) capacity = n;
  }
  ~QorBufferType() { delete[] data; }

  QorBufferType(const QorBufferType&) = delete;

  // Takes other's capacity (see Allocate) and copies all of other's allocated
  // elements: afterwards length is min(other.capacity, capacity), not
  // other.length.
  QorBufferType& operator=(const QorBufferType& other) {
    if (this == &other) return *this;
    Allocate(other.capacity);
    Copy(other.data, other.capacity);
    return *this;
  }

  // (Re)allocates room for n elements. The capacity the buffer already has
  // keeps the data and the length; any other capacity gives a new array of
  // zero (or default-built) elements and length 0.
  std::uint32_t Allocate(std::uint32_t n) {
    if (n == 0) return QOR_API_BUFFER_ZEROSIZEALLOCATION;
    if (data != nullptr && n == capacity) return QOR_API_SUCCESS;
    delete[] data;
    data = nullptr;
    length = 0;
    capacity = 0;
    data = new (std::nothrow) T[n]();
    if (data == nullptr) return QOR_API_MEMORY_CANTALLOCATE;
    capacity = n;
    return QOR_API_SUCCESS;
  }

  // Copies min(count, capacity) elements (at most `limit` when it is not 0)
  // by element assignment; length becomes that count, which is returned.
  std::uint32_t Copy(const T* source, std::uint32_t count, std::uint32_t limit = 0) {
    std::uint32_t k = count < capacity ? count : capacity;
    if (limit != 0 && limit < k) k = limit;
    for (std::uint32_t i = 0; i < k; ++i) data[i] = source[i];
    length = k;
    return k;
  }

  // Copies the elements in use of another buffer, at most capacity of them.
  std::uint32_t Copy(const QorBufferType& other) {
    const std::uint32_t k = other.length < capacity ? other.length : capacity;
    for (std::uint32_t i = 0; i < k; ++i) data[i] = other.data[i];
    length = k;
    return k;
  }

  void SetLength(std::uint32_t n) { length = n < capacity ? n : capacity; }
  std::uint32_t Length() const { return length; }
  std::uint32_t Capacity() const { return capacity; }
  // Empties the buffer; the array and its elements stay.
  void Clear() { length = 0; }

  // Appends one element; a full buffer refuses with QOR_API_BUFFER_TOOSMALL.
  std::uint32_t PushBack(const T& value) {
    if (length >= capacity) return QOR_API_BUFFER_TOOSMALL;
    data[length++] = value;
    return QOR_API_SUCCESS;
  }

  T& operator[](std::uint32_t i) { return data[i]; }
  const T& operator[](std::uint32_t i) const { return data[i]; }
};

// The second buffer family: the same buffer with a default capacity of 32.
template <class T, std::uint32_t ID>
struct QorDBufferType : QorBufferType<T, ID> {
  QorDBufferType() : QorBufferType<T, ID>(32) {}
  explicit QorDBufferType(std::uint32_t n) : QorBufferType<T, ID>(n) {}
  QorDBufferType(const QorDBufferType&) = delete;
  QorDBufferType& operator=(const QorDBufferType&) = default;
};

using QorBufferTypeS16 = QorBufferType<std::int16_t, QorDataTypeId("QorBufferTypeS16")>;
using QorBufferTypeU32 = QorBufferType<std::uint32_t, QorDataTypeId("QorBufferTypeU32")>;
using QorBufferTypeS32 = QorBufferType<std::int32_t, QorDataTypeId("QorBufferTypeS32")>;
using QorBufferTypeFloat = QorBufferType<float, QorDataTypeId("QorBufferTypeFloat")>;
using QorBufferTypeDouble = QorBufferType<double, QorDataTypeId("QorBufferTypeDouble")>;
using QOR_BUFFER_S16 = QorBufferTypeS16;
using QOR_BUFFER_U32 = QorBufferTypeU32;
using QOR_BUFFER_S32 = QorBufferTypeS32;
using QOR_BUFFER_FLOAT = QorBufferTypeFloat;
using QOR_BUFFER_DOUBLE = QorBufferTypeDouble;

using QorDBufferTypeU8 = QorDBufferType<std::uint8_t, QorDataTypeId("QorDBufferTypeU8")>;
using QorDBufferTypeS8 = QorDBufferType<std::int8_t, QorDataTypeId("QorDBufferTypeS8")>;
using QorDBufferTypeU16 = QorDBufferType<std::uint16_t, QorDataTypeId("QorDBufferTypeU16")>;
using QorDBufferTypeS16 = QorDBufferType<std::int16_t, QorDataTypeId("QorDBufferTypeS16")>;
using QorDBufferTypeU32 = QorDBufferType<std::uint32_t, QorDataTypeId("QorDBufferTypeU32")>;
using QorDBufferTypeS32 = QorDBufferType<std::int32_t, QorDataTypeId("QorDBufferTypeS32")>;
using QorDBufferTypeU64 = QorDBufferType<std::uint64_t, QorDataTypeId("QorDBufferTypeU64")>;
using QorDBufferTypeS64 = QorDBufferType<std::int64_t, QorDataTypeId("QorDBufferTypeS64")>;
using QorDBufferTypeFloat = QorDBufferType<float, QorDataTypeId("QorDBufferTypeFloat")>;
using QorDBufferTypeDouble = QorDBufferType<double, QorDataTypeId("QorDBufferTypeDouble")>;
using QorDBufferTypeBool = QorDBufferType<bool, QorDataTypeId("QorDBufferTypeBool")>;

static_assert(QorBufferTypeS16::kType == 0xADC03004u && QorBufferTypeU32::kType == 0xADC03005u);
static_assert(QorBufferTypeS32::kType == 0xADC03006u && QorBufferTypeFloat::kType == 0xADC03009u);
static_assert(QorBufferTypeDouble::kType == 0xADC0300Au);
static_assert(QorDBufferTypeU8::kType == 0xADC03010u && QorDBufferTypeBool::kType == 0xADC0301Au);

QOR_LAYOUT_CHECKS_BEGIN
static_assert(offsetof(QorBufferTypeU32, data) == 8);
static_assert(sizeof(QorDBufferTypeU8) == sizeof(QorBufferTypeU32));
#if QOR_POINTER_32
static_assert(sizeof(QorBufferTypeU32) == 20 && sizeof(QorBufferTypeDouble) == 20);
static_assert(offsetof(QorBufferTypeU32, length) == 12 && offsetof(QorBufferTypeU32, capacity) == 16);
#else
static_assert(sizeof(QorBufferTypeU32) == 24 && sizeof(QorBufferTypeDouble) == 24);
static_assert(offsetof(QorBufferTypeU32, length) == 16 && offsetof(QorBufferTypeU32, capacity) == 20);
#endif
QOR_LAYOUT_CHECKS_END
