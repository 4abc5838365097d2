/*
 * Maps an HTTP status code to a fixed log text by binary search in a constant table sorted by
 * code, and a compile-time check keeps that table sorted. A code with no entry gets its number
 * followed by a fixed suffix.
 */
#include "io/http_status_text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace korvane {
namespace {

// One table row: the numeric status and the whole log text, English name included, as a view of a
// string literal that lives as long as the program.
struct StatusText {
    int code;
    std::string_view text;
};

// The texts of the download log. They are matched by people reading old logs, so the
// irregular spacing (the tab of 408, no blank in 307, the blank before "。" of the 5xx texts)
// is kept as it is. Sorted by code.
constexpr std::array<StatusText, 41> kStatusTexts{{
    {100, "Continue 服务器仅接收到部分请求，但是一旦服务器并没有拒绝该请求，客户端应该继续发送其余的请求。"},
    {101, "Switching Protocols 服务器转换协议：服务器将遵从客户的请求转换到另外一种协议。"},
    {200, "OK 请求成功"},
    {201, "Created 请求被创建完成,同时新的资源被创建"},
    {202, "Accepted 供处理的请求已被接受,但是处理未完成"},
    {203, "Non-authoritative Information 文档已经正常地返回,但一些应答头可能不正确,因为使用的是文档的拷贝"},
    {204, "No Content 没有新文档,浏览器应该继续显示原来的文档"},
    {205, "Reset Content 没有新文档,但浏览器应该重置它所显示的内容,用来强制浏览器清除表单输入内容"},
    {206, "Partial Content 客户发送了一个带有Range头的GET请求,服务器完成了它"},
    {300, "Multiple Choices 多重选择。链接列表。用户可以选择某链接到达目的地。最多允许五个地址。"},
    {301, "Moved Permanently 所请求的页面已经转移至新的url。"},
    {302, "Found 所请求的页面已经临时转移至新的url。"},
    {303, "See Other 所请求的页面可在别的url下被找到。"},
    {304, "Not Modified 未按预期修改文档。客户端有缓冲的文档并发出了一个条件性的请求。"},
    {305, "Use Proxy 客户请求的文档应该通过Location头所指明的代理服务器提取。"},
    {306, "Unused 此代码被用于前一版本。目前已不再使用，但是代码依然被保留。"},
    {307, "Temporary Redirect被请求的页面已经临时移至新的url。"},
    {400, "Bad Request 服务器未能理解请求。"},
    {401, "Unauthorized 被请求的页面需要用户名和密码。"},
    {402, "Payment Required 此代码尚无法使用。"},
    {403, "Forbidden 对被请求页面的访问被禁止。"},
    {404, "Not Found 服务器不存在请求的瓦片。"},
    {405, "Method Not Allowed 请求中指定的方法不被允许。"},
    {406, "Not Acceptable 服务器生成的响应无法被客户端所接受。"},
    {407, "Proxy Authentication Required 用户必须首先使用代理服务器进行验证，这样请求才会被处理。"},
    {408, "Request Timeout\t请求超出了服务器的等待时间。"},
    {409, "Conflict 由于冲突，请求无法被完成。"},
    {410, "Gone 被请求的页面不可用。"},
    {411, "Length Required \"Content-Length\" 未被定义。如果无此内容，服务器不会接受请求。"},
    {412, "Precondition Failed 请求中的前提条件被服务器评估为失败。"},
    {413, "Request Entity Too Large 由于所请求的实体的太大，服务器不会接受请求。"},
    {414, "Request-url Too Long 由于url太长，服务器不会接受请求。"},
    {415, "Unsupported Media Type 由于媒介类型不被支持，服务器不会接受请求。"},
    {416, "服务器不能满足客户在请求中指定的Range头。"},
    {417, "Expectation Failed 服务器未满足\"期望\"请求标头字段的要求。"},
    {500, "Internal Server Result 服务器遇到不可预知的情况 。"},
    {501, "Not Implemented 服务器不支持所请求的功能 。"},
    {502, "Bad Gateway 服务器从上游服务器收到一个无效的响应 。"},
    {503, "Service Unavailable 服务器临时过载或当机 。"},
    {504, "Gateway TimeOut 网关超时 。"},
    {505, "HTTP Version Not Supported 服务器不支持请求中指明的HTTP协议版本 。"},
}};

// Also guards the array size: if 41 were more than the listed entries, the rest would hold code 0
// after code 505 and fail this check, and more than 41 entries do not compile.
static_assert(std::is_sorted(kStatusTexts.begin(), kStatusTexts.end(),
                             [](const StatusText& a, const StatusText& b) { return a.code < b.code; }));

}  // namespace

std::string httpStatusText(int code) {
    // lower_bound finds the first entry whose code is not less than `code`: for 404 that is the
    // 404 entry, for 418 the 500 entry, and for 600 the end.
    const auto* found =
        std::lower_bound(kStatusTexts.begin(), kStatusTexts.end(), code,
                         [](const StatusText& entry, int value) { return entry.code < value; });
    // Only an exact match gives the table text, so 418 and 600 both fall through, giving "418 "
    // and "600 " followed by the suffix.
    if (found != kStatusTexts.end() && found->code == code) {
        return std::string(found->text);
    }
    return std::to_string(code) + " 未知错误。";
}

}  // namespace korvane
