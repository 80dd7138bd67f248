#pragma once

#include <string>

// The three detail questions the completion pass asks a camera after a search. The camera
// API implements them; each fills its fields of the row and returns true when the field it
// fills (szVersion, szGateway, szDhcp) is not empty afterwards. The search run asks through it,
// so that its tests answer for the camera without HTTP.
class DetailQueries {
  public:
    virtual ~DetailQueries() = default;
    virtual bool QueryVersion(int row) = 0;
    virtual bool QueryGateway(int row) = 0;
    virtual bool QueryDhcpStatus(int row) = 0;
    // Any thread: the query in flight ends at once and none follows until ResumeQueries.
    virtual void CancelQueries() {}
    virtual void ResumeQueries() {}
    // Any thread: the password the following queries carry.
    virtual void SetPassword(const std::string& /*password*/) {}
};
