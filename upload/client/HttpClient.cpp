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
  Transfer(InputStream& body, std::int64_t declared, std::int64_t maxDrained, const Clock& clock,
           std::int64_t stallLimit)
      : body(body),
        declared(declared),
        maxDrained(maxDrained),
        clock(clock),
        stallLimit(stallLimit) {}

  InputStream& body;
  const std::int64_t declared;
  const std::int64_t maxDrained;
  const Clock& clock;
  // Nanoseconds that a server which has answered may take no body byte.
  const std::int64_t stallLimit;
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
  // The last status line seen, so the final one after any interim 1xx answers.
  std::string statusLine;
  // The final (not 1xx) status line has arrived.
  bool answered = false;
  std::int64_t drained = 0;
  bool drainStopped = false;
  // After the answer: the bytes written to the connection when last seen to change
  // (-1: not seen yet), the clock reading then, and whether the server took too long
  // to take more.
  curl_off_t sentSeen = -1;
  std::int64_t sentSeenAt = 0;
  bool stalledAfterAnswer = false;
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

std::size_t onHeader(char* buffer, std::size_t size, std::size_t items, void* data) {
  auto& t = *static_cast<Transfer*>(data);
  const std::size_t n = size * items;
  std::string_view line(buffer, n);
  // Header names cannot hold "/", so this is a status line: of an interim answer or
  // of the final one, which comes last.
  if (line.starts_with("HTTP/")) {
    while (line.ends_with('\r') || line.ends_with('\n')) line.remove_suffix(1);
    try {
      t.statusLine.assign(line);
    } catch (...) {
      return 0;
    }
    // "HTTP/1.1 1xx" is an interim answer; any other is the final one.
    const std::size_t space = line.find(' ');
    t.answered = space == std::string_view::npos || line.substr(space + 1, 1) != "1";
  }
  return n;
}

int onProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  auto& t = *static_cast<Transfer*>(data);
  // A server that has answered may still take the rest of the body, and then the
  // answer stands; one that takes nothing more would hold the request for good.
  if (!t.answered || sent >= t.declared) return 0;
  const std::int64_t now = t.clock.nanoTime();
  if (sent != t.sentSeen) {
    t.sentSeen = sent;
    t.sentSeenAt = now;
    return 0;
  }
  if (now - t.sentSeenAt > t.stallLimit) {
    t.stalledAfterAnswer = true;
    return 1;
  }
  return 0;
}

std::size_t onResponseBody(char*, std::size_t size, std::size_t items, void* data) {
  auto& t = *static_cast<Transfer*>(data);
  const std::size_t n = size * items;
  t.drained += static_cast<std::int64_t>(n);
  if (t.drained > t.maxDrained) {
    t.drainStopped = true;
    return 0;
  }
  return n;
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

// Version, code and reason of the raw status line, with the code as libcurl read it;
// an absent reason leaves the trailing space.
std::string statusLineOf(std::string_view raw, long code) {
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
  std::int64_t stallLimit_;
};

HttpClient::Handle::Handle(const Options& options, const Clock& clock)
    : easy_((initCurlOnce(), curl_easy_init())),
      maxDrained_(options.maxDrainedResponseBytes),
      clock_(clock),
      stallLimit_(std::chrono::nanoseconds(options.stallAfterAnswer).count()) {
  if (!easy_) throw HttpException("Cannot create a libcurl handle");
  CURL* h = easy_.get();
  setOption(h, CURLOPT_ERRORBUFFER, error_.data(), "CURLOPT_ERRORBUFFER");
  setOption(h, CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL");
  // PUT of a body of known size: Content-Length, never chunked.
  setOption(h, CURLOPT_UPLOAD, 1L, "CURLOPT_UPLOAD");
  setOption(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1),
            "CURLOPT_HTTP_VERSION");
  setOption(h, CURLOPT_PROTOCOLS_STR, "http,https", "CURLOPT_PROTOCOLS_STR");
  setOption(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https", "CURLOPT_REDIR_PROTOCOLS_STR");
  setOption(h, CURLOPT_FOLLOWLOCATION, 0L, "CURLOPT_FOLLOWLOCATION");
  // The URL goes out as the service wrote it, dot segments included.
  setOption(h, CURLOPT_PATH_AS_IS, 1L, "CURLOPT_PATH_AS_IS");
  // No proxy, whatever the environment says.
  setOption(h, CURLOPT_PROXY, "", "CURLOPT_PROXY");
  setOption(h, CURLOPT_NOPROXY, "*", "CURLOPT_NOPROXY");
  setOption(h, CURLOPT_TCP_KEEPALIVE, 1L, "CURLOPT_TCP_KEEPALIVE");
  setOption(h, CURLOPT_TCP_KEEPIDLE, static_cast<long>(options.keepAliveIdle.count()),
            "CURLOPT_TCP_KEEPIDLE");
  setOption(h, CURLOPT_TCP_KEEPINTVL, static_cast<long>(options.keepAliveInterval.count()),
            "CURLOPT_TCP_KEEPINTVL");
  setOption(h, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(options.uploadBufferSize),
            "CURLOPT_UPLOAD_BUFFERSIZE");
  // No seek callback on purpose: libcurl can never rewind and resend a body.
  setOption(h, CURLOPT_READFUNCTION, &onRead, "CURLOPT_READFUNCTION");
  setOption(h, CURLOPT_HEADERFUNCTION, &onHeader, "CURLOPT_HEADERFUNCTION");
  setOption(h, CURLOPT_WRITEFUNCTION, &onResponseBody, "CURLOPT_WRITEFUNCTION");
  setOption(h, CURLOPT_PREREQFUNCTION, &onPrerequest, "CURLOPT_PREREQFUNCTION");
  // Called at least once a second, also while nothing moves.
  setOption(h, CURLOPT_XFERINFOFUNCTION, &onProgress, "CURLOPT_XFERINFOFUNCTION");
  setOption(h, CURLOPT_NOPROGRESS, 0L, "CURLOPT_NOPROGRESS");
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
    setOption(h, CURLOPT_HTTPHEADER, headers_.get(), "CURLOPT_HTTPHEADER");
    setOption(h, CURLOPT_URL, url.text().c_str(), "CURLOPT_URL");
    setOption(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(transfer.declared),
              "CURLOPT_INFILESIZE_LARGE");
    setOption(h, CURLOPT_READDATA, &transfer, "CURLOPT_READDATA");
    setOption(h, CURLOPT_HEADERDATA, &transfer, "CURLOPT_HEADERDATA");
    setOption(h, CURLOPT_WRITEDATA, &transfer, "CURLOPT_WRITEDATA");
    setOption(h, CURLOPT_PREREQDATA, &transfer, "CURLOPT_PREREQDATA");
    setOption(h, CURLOPT_XFERINFODATA, &transfer, "CURLOPT_XFERINFODATA");
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

HttpResponse HttpClient::Handle::put(const Uri& url, RequestBody& body) {
  const std::string target = "PUT " + url.displayText();
  const std::unique_ptr<InputStream> content = body.takeContent();
  Transfer t(*content, body.contentLength(), maxDrained_, clock_, stallLimit_);

  if (auto reason = unusable(url)) fail(t, *reason);
  if (auto refused = prepare(url, body, t)) fail(t, "Cannot set up " + target, refused);

  error_[0] = '\0';
  const CURLcode code = curl_easy_perform(easy_.get());
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  // Bytes written to the connection; libcurl may hold taken ones it never sent.
  curl_off_t sent = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_SIZE_UPLOAD_T, &sent);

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
  if (t.answered && status == 200 && sent != t.declared) {
    // The server cannot have stored what never reached it, whatever it says.
    std::string problem = "The server answered " + target + " with \"" +
                          statusLineOf(t.statusLine, status) + "\" after only " +
                          std::to_string(sent) + " of its " + std::to_string(t.declared) +
                          " bytes had been sent";
    if (t.stalledAfterAnswer) {
      problem += ", then took no more of them for " + std::to_string(stallLimit_ / 1'000'000'000) +
                 " seconds";
    } else if (t.drainStopped) {
      problem += ", and its answer ran past " + std::to_string(t.maxDrained) +
                 " bytes before the rest could be sent";
    } else if (code != CURLE_OK) {
      problem += "; then: " + describe(code);
    }
    fail(t, problem);
  }
  // Ways the exchange may end once the answer is in: the answer stands.
  const bool endedAfterAnswer =
      t.answered && ((code == CURLE_WRITE_ERROR && t.drainStopped) ||
                     (code == CURLE_ABORTED_BY_CALLBACK && t.stalledAfterAnswer));
  if (code != CURLE_OK && !endedAfterAnswer) fail(t, target + " failed: " + describe(code));

  HttpResponse response(static_cast<int>(status), statusLineOf(t.statusLine, status));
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

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(const Options& options) : HttpClient(options, monotonicClock()) {}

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
