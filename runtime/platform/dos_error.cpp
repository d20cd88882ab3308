#include "runtime/platform/dos_error.h"

#include <cerrno>
#include <cstring>

#include "runtime/platform/cp866.h"

namespace velt {

int DosErrorCode(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return 2;  // file not found
    case ENOTDIR:
      return 3;  // path not found
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;  // access denied
    case EBADF:
      return 6;  // invalid handle
    case ENOMEM:
      return 8;  // insufficient memory
    case EXDEV:
      return 17;  // not the same device
    case EIO:
      return 29;  // write fault
    case EBUSY:
    case ETXTBSY:
      return 32;  // sharing violation
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
      return 33;  // lock violation
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return 39;  // disk full
    case EEXIST:
      return 80;  // file exists
    case EINVAL:
      return 87;  // invalid parameter
    case ENAMETOOLONG:
      return 206;  // file name too long
    default:
      return 31;  // general failure
  }
}

std::string DosErrorText(int dos_code) {
  switch (dos_code) {
    case 2:
      return std::string("Файл не найден"_cp);
    case 3:
      return std::string("Путь не найден"_cp);
    case 4:
      return std::string("Слишком много открытых файлов"_cp);
    case 5:
      return std::string("Доступ запрещен"_cp);
    case 6:
      return std::string("Неверный дескриптор файла"_cp);
    case 8:
      return std::string("Недостаточно памяти"_cp);
    case 17:
      return std::string("Другое устройство"_cp);
    case 29:
      return std::string("Ошибка записи на устройство"_cp);
    case 32:
      return std::string("Файл занят другой программой"_cp);
    case 33:
      return std::string("Нарушение блокировки"_cp);
    case 39:
      return std::string("Диск заполнен"_cp);
    case 80:
      return std::string("Файл уже существует"_cp);
    case 87:
      return std::string("Неверный параметр"_cp);
    case 206:
      return std::string("Слишком длинное имя файла"_cp);
    default:
      return std::string("Общий сбой"_cp);
  }
}

std::string SystemErrorText(int err) {
  if (err == 0) return {};
  // The system's text follows the locale (UTF-8, or plain ASCII).
  return DosErrorText(DosErrorCode(err)) + " (" + Utf8ToCp866(std::strerror(err)) + ")";
}

}  // namespace velt
