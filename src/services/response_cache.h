#pragma once

// The response cache in front of the web services: one file per URL, named by the MD5 of the
// URL, in one folder shared by every service (<data folder>/cache/web). Whether a service's
// answers are kept and for how long is its cache policy (ServiceHosts::cachePolicy, the one
// table of the services); only an HTTP 200 answer that reads as a JSON object is kept, never a
// failure, another status, an empty answer or one that is no JSON. A repeated lookup of a kept
// URL costs no request.

#include <functional>
#include <memory>

#include <QString>

#include "services/service_transport.h"

namespace korvane {

// The folder may be shared by any number of caches and processes: every file is written under
// a temporary name and renamed, so a reader never meets half an answer. Thread-safe.
class ResponseCache : public ServiceTransport {
public:
    using Policies = std::function<CachePolicy(WebService)>;

    // Answers from `folder` where the policy allows, else asks `next` and keeps what may be
    // kept. `policies` replaces the services' table (tests).
    ResponseCache(std::shared_ptr<ServiceTransport> next, QString folder = defaultFolder(),
                  Policies policies = &ServiceHosts::cachePolicy);

    // <data folder>/cache/web.
    static QString defaultFolder();
    // The lower-case hexadecimal MD5 of the URL's UTF-8 bytes, no extension.
    static QString fileName(const std::string& url);
    // Removes every kept answer; the folder itself stays. Returns the number of files removed.
    // Throws IoError naming a file that could not be removed.
    static int clear(const QString& folder = defaultFolder());

    // A kept answer that is readable and within its lifetime comes back with fromCache set (an
    // unreadable or expired file is removed and the service asked again). A file that cannot be
    // written costs the cache, not the answer.
    ServiceResponse fetch(const ServiceRequest& request) override;
    void forget(const std::string& url) override;

    const QString& folder() const { return m_folder; }

private:
    std::shared_ptr<ServiceTransport> m_next;
    QString m_folder;
    Policies m_policies;
};

}  // namespace korvane
