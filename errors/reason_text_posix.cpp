// The reasons for errno values. Only the codes a serial port, a log file, a
// folder or a network connection can meet on a station are worded; the rest
// read as their number. The only connection the program makes is to its
// broker, so the network's codes are worded for it (the operator's guide
// lists these words).
#include <cerrno>
#include <utility>

#include "errors/system_error.hpp"
#include "errors/unknown_reason.hpp"

namespace errors {

std::string reason_text(std::uint32_t code) {
  if (code == 0) return {};
  switch (static_cast<int>(code)) {
    case ENOENT:
      return "non esiste";
    case EACCES:
      return "permesso negato";
    case EPERM:
      return "operazione non permessa";
    case EBUSY:
      return "in uso da un altro programma";
    case ENODEV:
      return "dispositivo inesistente";
    case ENXIO:
      return "dispositivo non presente";
    case ENOTTY:
      return "non si tratta di una porta seriale";
    case EIO:
      return "errore di ingresso/uscita";
    case ENOSPC:
      return "disco pieno";
    case EDQUOT:
      return "quota del disco esaurita";
    case EROFS:
      return "file system di sola lettura";
    case EISDIR:
      return "si tratta di una cartella";
    case ENOTDIR:
      return "una parte del percorso non e' una cartella";
    case ENAMETOOLONG:
      return "nome troppo lungo";
    case ELOOP:
      return "troppi collegamenti simbolici";
    case EEXIST:
      return "esiste gia'";
    case EFBIG:
      return "file troppo grande";
    case ETXTBSY:
      return "file in uso";
    case EMFILE:
    case ENFILE:
      return "troppi file aperti";
    case ENOMEM:
      return "memoria insufficiente";
    case EINVAL:
      return "valore non valido";
    case EAGAIN:  // EWOULDBLOCK is the same value on Linux
      return "risorsa momentaneamente non disponibile";
    case ECONNRESET:
    case EPIPE:
      return "connessione interrotta";
    case ETIMEDOUT:
      return "tempo scaduto";
    case EINTR:
      return "interrotto";
    case ECONNREFUSED:
      return "connessione rifiutata: nessun broker in ascolto";
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
      return "rete non raggiungibile";
    default:
      return unknown_reason(code);
  }
}

bool is_missing(const SystemError& error) { return error.code == ENOENT; }

SystemError missing(std::string what) { return SystemError{std::move(what), ENOENT}; }

}  // namespace errors
