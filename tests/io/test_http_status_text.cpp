#include <gtest/gtest.h>

#include <string>

#include "io/http_status_text.h"

namespace korvane {
namespace {

// The log lines of failed tiles carry these texts; the rows are the ones whose spacing and
// punctuation differ from their neighbours, and the fallback for codes outside the table.
TEST(HttpStatusText, GivesTheLogTextOfEveryCode) {
    struct Case {
        int code;
        std::string text;
    };
    const Case cases[] = {
        {200, "OK 请求成功"},
        {302, "Found 所请求的页面已经临时转移至新的url。"},
        {307, "Temporary Redirect被请求的页面已经临时移至新的url。"},
        {400, "Bad Request 服务器未能理解请求。"},
        {404, "Not Found 服务器不存在请求的瓦片。"},
        {408, "Request Timeout\t请求超出了服务器的等待时间。"},
        {411, "Length Required \"Content-Length\" 未被定义。如果无此内容，服务器不会接受请求。"},
        {416, "服务器不能满足客户在请求中指定的Range头。"},
        {417, "Expectation Failed 服务器未满足\"期望\"请求标头字段的要求。"},
        {500, "Internal Server Result 服务器遇到不可预知的情况 。"},
        {501, "Not Implemented 服务器不支持所请求的功能 。"},
        {502, "Bad Gateway 服务器从上游服务器收到一个无效的响应 。"},
        {503, "Service Unavailable 服务器临时过载或当机 。"},
        {504, "Gateway TimeOut 网关超时 。"},
        {505, "HTTP Version Not Supported 服务器不支持请求中指明的HTTP协议版本 。"},
        {0, "0 未知错误。"},
        {308, "308 未知错误。"},
        {418, "418 未知错误。"},
        {599, "599 未知错误。"},
        {-1, "-1 未知错误。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(httpStatusText(c.code), c.text) << c.code;
    }
}

}  // namespace
}  // namespace korvane
