// The settings interface of the settings library: sections of named keys held
// in memory, read and written as typed values and loaded from or saved to an
// INI file. Objects are created and owned by the library's factory; a host
// never frees them.
//
// A value is addressed by section and key (the path "section.key"; a full
// stop in a name addresses a deeper level). Numbers are written and read with
// a full stop as decimal separator under any locale. The text that GetString
// returns is shared by every settings object of the library and stays valid
// only until the next GetString call on any of them: copy it at once.
//
// Slots are called by their order; no virtual destructor (it would take slots).
#pragma once

#include <cstdint>

class IQorSimpleConfig {
 public:
  // Removes every section and key.
  virtual void Clear() = 0;
  // Writes the sections and keys as INI text (CR LF line ends). The file is
  // replaced only when the whole text was written; 0 or QOR_API_FILE_CANTWRITE.
  virtual std::uint32_t Save(const char* fileName) = 0;
  // Replaces the contents with the file's; 0 or QOR_API_FILE_CANTREAD, after
  // which the object is empty.
  virtual std::uint32_t Load(const char* fileName) = 0;
  // Getters: the value, or the default when the key is missing or its text is
  // not of the requested form.
  virtual std::int32_t GetInt(const char* section, const char* key, std::int32_t defaultValue) = 0;
  virtual double GetDouble(const char* section, const char* key, double defaultValue) = 0;
  virtual bool GetBool(const char* section, const char* key, bool defaultValue) = 0;
  virtual const char* GetString(const char* section, const char* key, const char* defaultValue) = 0;
  // Setters: create the section and key when missing (after their siblings),
  // else replace the value in place.
  virtual void SetInt(const char* section, const char* key, std::int32_t value) = 0;
  virtual void SetDouble(const char* section, const char* key, double value) = 0;
  virtual void SetBool(const char* section, const char* key, bool value) = 0;
  virtual void SetString(const char* section, const char* key, const char* value) = 0;

 protected:
  ~IQorSimpleConfig() = default;
};

// The second interface of the library's objects, called by its factory only.
// Both operations do nothing and answer QOR_API_FUNCTION_NOTDEFINED.
class IQorLibraryBase {
 public:
  virtual std::uint32_t Attach() = 0;
  virtual std::uint32_t Detach() = 0;

 protected:
  ~IQorLibraryBase() = default;
};
