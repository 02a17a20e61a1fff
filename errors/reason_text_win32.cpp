// The reasons for GetLastError() values (and the socket errors, which share
// the numbering). Only the codes a serial port, a log file, a folder or a
// network connection can meet on a station are worded; the rest read as their
// number. The values are written out so that this table needs no Windows
// header. The only connection the program makes is to its broker, so the
// network's codes are worded for it (the operator's guide lists these words).
#include <utility>

#include "errors/system_error.hpp"
#include "errors/unknown_reason.hpp"

namespace errors {

std::string reason_text(std::uint32_t code) {
  switch (code) {
    case 0:
      return {};
    case 2:  // ERROR_FILE_NOT_FOUND
      return "non esiste";
    case 3:  // ERROR_PATH_NOT_FOUND
      return "percorso inesistente";
    case 4:  // ERROR_TOO_MANY_OPEN_FILES
      return "troppi file aperti";
    case 5:  // ERROR_ACCESS_DENIED (also a COM port another program holds)
      return "accesso negato";
    case 8:   // ERROR_NOT_ENOUGH_MEMORY
    case 14:  // ERROR_OUTOFMEMORY
      return "memoria insufficiente";
    case 19:  // ERROR_WRITE_PROTECT
      return "supporto protetto da scrittura";
    case 21:  // ERROR_NOT_READY
      return "dispositivo non pronto";
    case 31:  // ERROR_GEN_FAILURE
      return "il dispositivo non funziona";
    case 32:  // ERROR_SHARING_VIOLATION
      return "in uso da un altro programma";
    case 33:  // ERROR_LOCK_VIOLATION
      return "bloccato da un altro programma";
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
      return "disco pieno";
    case 53:  // ERROR_BAD_NETPATH
      return "percorso di rete non trovato";
    case 64:  // ERROR_NETNAME_DELETED
      return "risorsa di rete non piu' disponibile";
    case 80:   // ERROR_FILE_EXISTS
    case 183:  // ERROR_ALREADY_EXISTS
      return "esiste gia'";
    case 87:  // ERROR_INVALID_PARAMETER
      return "valore non valido";
    case 123:  // ERROR_INVALID_NAME
      return "nome non valido";
    case 206:  // ERROR_FILENAME_EXCED_RANGE
      return "nome troppo lungo";
    case 267:  // ERROR_DIRECTORY
      return "non si tratta di una cartella";
    case 433:  // ERROR_NO_SUCH_DEVICE
      return "dispositivo inesistente";
    case 995:  // ERROR_OPERATION_ABORTED
      return "operazione annullata";
    case 1117:  // ERROR_IO_DEVICE
      return "errore di ingresso/uscita";
    case 1167:  // ERROR_DEVICE_NOT_CONNECTED
      return "dispositivo non collegato";
    case 1450:  // ERROR_NO_SYSTEM_RESOURCES
      return "risorse di sistema insufficienti";
    case 1460:   // ERROR_TIMEOUT
    case 10060:  // WSAETIMEDOUT
      return "tempo scaduto";
    case 10053:  // WSAECONNABORTED
    case 10054:  // WSAECONNRESET
      return "connessione interrotta";
    case 10050:  // WSAENETDOWN
    case 10051:  // WSAENETUNREACH
    case 10065:  // WSAEHOSTUNREACH
      return "rete non raggiungibile";
    case 10061:  // WSAECONNREFUSED
      return "connessione rifiutata: nessun broker in ascolto";
    default:
      return unknown_reason(code);
  }
}

// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
bool is_missing(const SystemError& error) { return error.code == 2 || error.code == 3; }

SystemError missing(std::string what) { return SystemError{std::move(what), 2}; }

}  // namespace errors
