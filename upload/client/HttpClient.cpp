#include "upload/client/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "upload/client/InputStream.h"

namespace com::corvanta::upload::client {
namespace {

// The body is read in chunks of this size, and never more at a time.
constexpr std::size_t kChunkSize = 4096;

void initCurlOnce() {
  // A function-local static runs the global set-up exactly once, even when clients
  // are made on several threads at the same time.
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) {
    throw HttpException(std::string("Cannot initialise libcurl: ") + curl_easy_strerror(code));
  }
}

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct SlistCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What one execution shares with libcurl's callbacks. The callbacks are C code's
// callers: they never let an exception through, they record it here instead.
struct Transfer {
  Transfer(CURL* easy, InputStream& body, std::int64_t declared, std::int64_t maxDrained,
           const Clock& clock, std::int64_t tailWait)
      : easy(easy),
        body(body),
        declared(declared),
        maxDrained(maxDrained),
        clock(clock),
        tailWait(tailWait) {}

  CURL* const easy;
  InputStream& body;
  const std::int64_t declared;
  const std::int64_t maxDrained;
  const Clock& clock;
  // Nanoseconds that the rest of a response may take after its status line.
  const std::int64_t tailWait;
  // Bytes taken from the body so far; never more than declared.
  std::int64_t taken = 0;
  bool closed = false;
  // The body reported its end before the declared length.
  bool endedEarly = false;
  // libcurl wanted to send the request a second time.
  bool resendRefused = false;
  int attempts = 0;
  // A failure of reading or closing the body inside a callback, and which of the two.
  std::exception_ptr bodyFailure;
  bool failedInClose = false;
  // Bytes of a chunk that did not fit into libcurl's buffer: staging[stagedFrom,
  // stagedTo) goes out first in the next call.
  std::array<std::byte, kChunkSize> staging{};
  std::size_t stagedFrom = 0;
  std::size_t stagedTo = 0;

  // The next header line is a status line: the first of the response, or the first
  // after an interim (1xx) answer has ended.
  bool atStatusLine = true;
  // The final status line and its code, once it has come.
  bool answered = false;
  std::string statusLine;
  long statusCode = 0;
  // Body bytes written to the connection when the answer came.
  curl_off_t writtenAtAnswer = 0;
  // When the answer came, by the clock.
  std::int64_t answeredAt = 0;
  std::int64_t drained = 0;
};

void closeBody(Transfer& transfer) {
  if (transfer.closed) return;
  // Marked first: a close that fails is not tried again.
  transfer.closed = true;
  transfer.body.close();
}

// Closes the body unless it was closed before; returns the failure of the close, if any.
std::exception_ptr closeKeepingFailure(Transfer& transfer) {
  try {
    closeBody(transfer);
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

// Closes the body, then throws the HttpException of `problem` with `cause` nested, if
// there is one, and a failure of the close attached as suppressed.
[[noreturn]] void fail(Transfer& transfer, const std::string& problem,
                       std::exception_ptr cause = nullptr) {
  HttpException failure(problem);
  if (auto closeFailure = closeKeepingFailure(transfer)) {
    failure.addSuppressed(std::move(closeFailure));
  }
  if (!cause) throw failure;
  try {
    std::rethrow_exception(cause);
  } catch (...) {
    std::throw_with_nested(failure);
  }
}

std::size_t onRead(char* buffer, std::size_t size, std::size_t items, void* data) {
  auto& t = *static_cast<Transfer*>(data);
  const std::span<std::byte> out(reinterpret_cast<std::byte*>(buffer), size * items);
  std::size_t filled = 0;
  try {
    while (filled < out.size()) {
      if (t.stagedFrom < t.stagedTo) {
        const std::size_t n = std::min(out.size() - filled, t.stagedTo - t.stagedFrom);
        std::memcpy(out.data() + filled, t.staging.data() + t.stagedFrom, n);
        t.stagedFrom += n;
        filled += n;
        continue;
      }
      const std::int64_t left = t.declared - t.taken;
      if (left == 0) break;
      const auto want =
          static_cast<std::size_t>(std::min(static_cast<std::int64_t>(kChunkSize), left));
      // Straight into libcurl's buffer while a whole chunk fits; the rest of the buffer
      // is filled through the staging chunk.
      const bool direct = out.size() - filled >= want;
      const std::span<std::byte> into =
          direct ? out.subspan(filled, want) : std::span<std::byte>(t.staging).first(want);
      const std::int64_t got = t.body.read(into);
      if (got == -1) {
        // Sending fewer bytes than the Content-Length promised would leave the server
        // waiting for the rest: the request is abandoned instead.
        t.endedEarly = true;
        return CURL_READFUNC_ABORT;
      }
      if (got < 0 || static_cast<std::size_t>(got) > want) {
        throw std::logic_error("the request body returned an impossible byte count");
      }
      t.taken += got;
      if (direct) {
        filled += static_cast<std::size_t>(got);
      } else {
        t.stagedFrom = 0;
        t.stagedTo = static_cast<std::size_t>(got);
      }
    }
  } catch (...) {
    t.bodyFailure = std::current_exception();
    return CURL_READFUNC_ABORT;
  }
  if (t.taken == t.declared) {
    // Everything declared was taken: the body has done its work.
    try {
      closeBody(t);
    } catch (...) {
      // The last bytes are not sent: the request fails with the close.
      t.bodyFailure = std::current_exception();
      t.failedInClose = true;
      return CURL_READFUNC_ABORT;
    }
  }
  return filled;
}

// The code of a status line that libcurl has accepted ("HTTP/1.1 200 OK"), or 0.
long codeOf(std::string_view statusLine) {
  const std::size_t space = statusLine.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::size_t from = statusLine.find_first_not_of(' ', space);
  if (from == std::string_view::npos) return 0;
  long code = 0;
  const std::string_view digits = statusLine.substr(from, 3);
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return digits.size() == 3 ? code : 0;
}

std::size_t onHeader(char* buffer, std::size_t size, std::size_t items, void* data) {
  auto& t = *static_cast<Transfer*>(data);
  const std::size_t n = size * items;
  // Header lines of the answer, and trailers: only the status line decides.
  if (t.answered) return n;
  std::string_view line(buffer, n);
  while (line.ends_with('\r') || line.ends_with('\n')) line.remove_suffix(1);
  if (!t.atStatusLine) {
    // A header of an interim answer; the empty line ends that answer.
    if (line.empty()) t.atStatusLine = true;
    return n;
  }
  t.atStatusLine = false;
  const long code = codeOf(line);
  if (code >= 100 && code <= 199) return n;
  try {
    t.statusLine.assign(line);
  } catch (...) {
    return 0;
  }
  t.answered = true;
  t.statusCode = code;
  t.answeredAt = t.clock.nanoTime();
  // libcurl counts the body bytes that it has written to the connection.
  curl_off_t written = 0;
  curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &written);
  t.writtenAtAnswer = written;
  // An answer before the whole body went out, or any status but 200, settles the
  // request: nothing more is sent or read, and libcurl closes the connection of an
  // exchange that a callback cut off.
  return written < t.declared || code != 200 ? 0 : n;
}

int onProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(data);
  // The answer stands; the rest of the response only decides whether the connection can
  // be kept, and it must not hold the run.
  if (t.answered && t.clock.nanoTime() - t.answeredAt > t.tailWait) return 1;
  return 0;
}

std::size_t onResponseBody(char*, std::size_t size, std::size_t items, void* data) {
  auto& t = *static_cast<Transfer*>(data);
  const std::size_t n = size * items;
  t.drained += static_cast<std::int64_t>(n);
  // Too long to read for the sake of the connection: it is closed instead.
  return t.drained > t.maxDrained ? 0 : n;
}

int onPrerequest(void* data, char*, char*, int, int) {
  auto& t = *static_cast<Transfer*>(data);
  // libcurl repeats a request on a fresh connection when a reused one turned out to be
  // dead once the request had gone out. The server may have taken it all the same, so
  // a repeat could store a part twice; and once body bytes were taken they are gone.
  // Either way the part fails instead, also when its body is empty.
  if (++t.attempts > 1) {
    t.resendRefused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

// Version, code and reason of a status line; an absent reason leaves the trailing space.
std::string normalStatusLine(std::string_view raw, long code) {
  const std::size_t space = raw.find(' ');
  const std::string_view version = raw.substr(0, space);
  const std::string_view rest = space == std::string_view::npos ? "" : raw.substr(space + 1);
  const std::size_t reasonSpace = rest.find(' ');
  const std::string_view reason =
      reasonSpace == std::string_view::npos ? "" : rest.substr(reasonSpace + 1);
  return std::string(version) + " " + std::to_string(code) + " " + std::string(reason);
}

// The reason why `uri` cannot be used for a request, or nothing. Checked before
// libcurl sees the URL, because libcurl would guess a scheme for a URL without one.
//
// This is the second half of the check of a part's URL. Its syntax was checked when the
// uploader parsed it (Uri::parse): text that is no URI at all cannot become a request,
// which ends the run. A well-formed URL that names another scheme or no host is a
// request that fails here, in the exchange, which abandons only the file at hand.
std::optional<std::string> unusable(const Uri& uri) {
  if (uri.scheme().empty()) return "The URL has no scheme: " + uri.displayText();
  std::string scheme = uri.scheme();
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") {
    return "Unsupported URL scheme \"" + uri.scheme() + "\": only http and https are used";
  }
  if (!uri.hasAuthority() || uri.host().empty()) {
    return "The URL has no host: " + uri.displayText();
  }
  return std::nullopt;
}

template <typename T>
void setOption(CURL* handle, CURLoption option, T value, const char* name) {
  const CURLcode code = curl_easy_setopt(handle, option, value);
  if (code != CURLE_OK) {
    throw HttpException(std::string("libcurl refused ") + name + ": " + curl_easy_strerror(code));
  }
}

// Sets libcurl option CURLOPT_<name>, naming it in the failure.
#define SET_OPTION(handle, name, value) setOption(handle, CURLOPT_##name, value, "CURLOPT_" #name)

}  // namespace

class HttpClient::Handle {
 public:
  Handle(const Options& options, const Clock& clock);
  HttpResponse put(const Uri& url, RequestBody& body);

 private:
  // Points the handle at the request and the transfer. Returns the failure when libcurl
  // refuses a setting, null otherwise.
  std::exception_ptr prepare(const Uri& url, const RequestBody& body, Transfer& transfer);
  // libcurl's text for `code`, with the detail of the last failure where it gave one.
  std::string describe(CURLcode code) const;

  std::unique_ptr<CURL, EasyCleanup> easy_;
  // The header lines of the request in progress; easy_ points at them.
  std::unique_ptr<curl_slist, SlistCleanup> headers_;
  // libcurl's detail text of the last failure; easy_ writes into it.
  std::array<char, CURL_ERROR_SIZE> error_{};
  std::int64_t maxDrained_;
  const Clock& clock_;
  std::int64_t tailWait_;
};

HttpClient::Handle::Handle(const Options& options, const Clock& clock)
    : easy_((initCurlOnce(), curl_easy_init())),
      maxDrained_(options.maxDrainedResponseBytes),
      clock_(clock),
      tailWait_(std::chrono::nanoseconds(options.answerTailWait).count()) {
  if (!easy_) throw HttpException("Cannot create a libcurl handle");
  CURL* h = easy_.get();
  SET_OPTION(h, ERRORBUFFER, error_.data());
  SET_OPTION(h, NOSIGNAL, 1L);
  // PUT of a body of known size: Content-Length, never chunked.
  SET_OPTION(h, UPLOAD, 1L);
  SET_OPTION(h, HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  SET_OPTION(h, PROTOCOLS_STR, "http,https");
  SET_OPTION(h, REDIR_PROTOCOLS_STR, "http,https");
  SET_OPTION(h, FOLLOWLOCATION, 0L);
  // The URL goes out as the service wrote it, dot segments included.
  SET_OPTION(h, PATH_AS_IS, 1L);
  // No proxy, whatever the environment says.
  SET_OPTION(h, PROXY, "");
  SET_OPTION(h, NOPROXY, "*");
  SET_OPTION(h, TCP_KEEPALIVE, 1L);
  SET_OPTION(h, TCP_KEEPIDLE, static_cast<long>(options.keepAliveIdle.count()));
  SET_OPTION(h, TCP_KEEPINTVL, static_cast<long>(options.keepAliveInterval.count()));
  SET_OPTION(h, UPLOAD_BUFFERSIZE, static_cast<long>(options.uploadBufferSize));
  // No seek callback on purpose: libcurl can never rewind and resend a body.
  SET_OPTION(h, READFUNCTION, &onRead);
  SET_OPTION(h, HEADERFUNCTION, &onHeader);
  SET_OPTION(h, WRITEFUNCTION, &onResponseBody);
  SET_OPTION(h, PREREQFUNCTION, &onPrerequest);
  // Called at least once a second, also while nothing moves: it bounds the wait for
  // the rest of an answer.
  SET_OPTION(h, XFERINFOFUNCTION, &onProgress);
  SET_OPTION(h, NOPROGRESS, 0L);
}

std::exception_ptr HttpClient::Handle::prepare(const Uri& url, const RequestBody& body,
                                               Transfer& transfer) {
  CURL* h = easy_.get();
  try {
    // No "Expect: 100-continue": the body follows the head at once.
    headers_.reset();
    for (const std::string& header :
         {"Content-Type: " + body.contentType(), std::string("Expect:")}) {
      curl_slist* longer = curl_slist_append(headers_.get(), header.c_str());
      if (!longer) throw std::bad_alloc();
      // The list grows in place: `longer` is the same head once the list is not empty.
      (void)headers_.release();
      headers_.reset(longer);
    }
    SET_OPTION(h, HTTPHEADER, headers_.get());
    SET_OPTION(h, URL, url.text().c_str());
    SET_OPTION(h, INFILESIZE_LARGE, static_cast<curl_off_t>(transfer.declared));
    SET_OPTION(h, READDATA, &transfer);
    SET_OPTION(h, HEADERDATA, &transfer);
    SET_OPTION(h, WRITEDATA, &transfer);
    SET_OPTION(h, PREREQDATA, &transfer);
    SET_OPTION(h, XFERINFODATA, &transfer);
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

HttpResponse HttpClient::Handle::put(const Uri& url, RequestBody& body) {
  const std::string target = "PUT " + url.displayText();
  const std::unique_ptr<InputStream> content = body.takeContent();
  Transfer t(easy_.get(), *content, body.contentLength(), maxDrained_, clock_, tailWait_);

  if (auto reason = unusable(url)) fail(t, *reason);
  if (auto refused = prepare(url, body, t)) fail(t, "Cannot set up " + target, refused);

  error_[0] = '\0';
  const CURLcode code = curl_easy_perform(easy_.get());

  if (t.bodyFailure) {
    fail(t,
         (t.failedInClose ? "Failed to close the request body of "
                          : "Failed to send the request body of ") +
             target,
         t.bodyFailure);
  }
  if (t.endedEarly) {
    fail(t, "The request body of " + target + " ended after " + std::to_string(t.taken) +
                " of its " + std::to_string(t.declared) + " bytes");
  }
  // Either way round: refused before the second attempt, or (once body bytes were
  // taken) stopped by a body that cannot be rewound.
  if (t.resendRefused || code == CURLE_SEND_FAIL_REWIND) {
    fail(t, "The connection of " + target +
                " broke before an answer came; the request is not sent twice");
  }
  if (!t.answered) fail(t, target + " failed: " + describe(code));

  const std::string statusLine = normalStatusLine(t.statusLine, t.statusCode);
  if (t.statusCode == 200 && t.writtenAtAnswer < t.declared) {
    // A server cannot have stored what it was never sent, whatever it says.
    fail(t, "The server answered " + target + " with \"" + statusLine + "\" after only " +
                std::to_string(t.writtenAtAnswer) + " of its " + std::to_string(t.declared) +
                " bytes had been written");
  }
  // The status decides; how the rest of the response went only decided whether the
  // connection was kept.
  HttpResponse response(static_cast<int>(t.statusCode), statusLine);
  if (const auto closeFailure = closeKeepingFailure(t)) {
    fail(t, "Failed to close the request body of " + target, closeFailure);
  }
  return response;
}

std::string HttpClient::Handle::describe(CURLcode code) const {
  std::string text = curl_easy_strerror(code);
  if (error_[0] != '\0') text += std::string(" (") + error_.data() + ")";
  return text;
}

HttpClient::HttpClient(const Options& options, const Clock& clock)
    : handle_(std::make_unique<Handle>(options, clock)) {}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::put(const Uri& url, RequestBody body) { return handle_->put(url, body); }

RequestBody::RequestBody(std::unique_ptr<InputStream> content, std::int64_t contentLength)
    : content_(std::move(content)), contentLength_(contentLength) {
  if (!content_) throw std::invalid_argument("no body content");
  // A body of unknown length would go out in chunks; every body here has a known one.
  if (contentLength_ < 0) throw std::invalid_argument("content length must be non-negative");
}

std::unique_ptr<InputStream> RequestBody::takeContent() {
  if (!content_) throw std::logic_error("the request body has been sent already");
  return std::move(content_);
}

}  // namespace com::corvanta::upload::client
