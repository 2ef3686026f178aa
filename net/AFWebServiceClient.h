#pragma once

#include "net/WebMethodTable.h"
#include "net/WebServiceReply.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace jr {

// The logged-in user as the client needs it. The app installs a provider that
// reads its user object; net itself knows nothing about accounts.
struct WebServiceUser {
    QString userId;
    QString userName;
};
using WebServiceUserProvider = std::function<std::optional<WebServiceUser>()>;

// A request built from the method table, before it is sent.
struct WebServiceRequest {
    const WebMethod *method = nullptr;
    QUrl url;                               // with the query for GET
    QByteArray body;                        // the form body for POST
    QList<QPair<QString, QString>> pairs;   // wire values, in order
    std::optional<WebServiceError> error;   // set when the request must not go out
};

} // namespace jr

// The one client of the three web services. Every method builds its request from
// the method table, sends it through jr::NetworkAccess, and completes exactly once,
// on the main thread, with a reply or an error. Methods may be called from any
// thread and never block. A missing value (a null QString, no logged-in user, no
// app version, no record) ends the request: that pair and every pair after it are
// left out, and the shortened request is sent all the same. Pass "" for a value
// that is meant to go out empty, such as the first page's time stamp.
class AFWebServiceClient {
public:
    using WebServiceCompletion = jr::WebServiceCompletion;

    static AFWebServiceClient *sharedClient();

    // Base address of the services ("http://host:port"); the service file names are appended.
    // Order: setBaseUrl(), else the application property "jrServerUrl", else "server/baseUrl".
    void setBaseUrl(const QUrl &url);
    QUrl baseUrl() const;
    QUrl serviceUrl(jr::WebService service) const;

    // Transfer time-out per request, in ms (0: none). Default 30 s.
    void setTimeoutMs(int ms);
    int timeoutMs() const;
    // Whole-request deadline in ms (0: none), however steadily bytes trickle in;
    // a request past it completes with Timeout. Default 90 s.
    void setDeadlineMs(int ms);
    int deadlineMs() const;
    // How long after a change went out it may still reach the server and be acted on:
    // the client's own deadline (its time-out when it has none) and a margin for a hop
    // that passes it on late (a third more). Until then, not finding the change on the server proves
    // nothing.
    int changeDeadlineMs() const;
    // Replies larger than this are cut as they stream, whatever the verb
    // (Transport, "ReplyTooLarge"). Default 16 MB, far past the largest real reply.
    void setMaxReplyBytes(qint64 bytes);
    qint64 maxReplyBytes() const;

    // Must be thread-safe: calls may come from worker threads.
    static void setLoggedInUserProvider(jr::WebServiceUserProvider provider);

    // The generic call every typed method goes through: `args` in the method's argument order.
    void call(const QString &selector, const QVariantList &args, WebServiceCompletion completion);
    // Builds without sending (tests, diagnostics).
    jr::WebServiceRequest prepare(const QString &selector, const QVariantList &args) const;

    // GET ValidateUser
    void validateUserWithUserName(const QString &userName, const QString &passedWord, WebServiceCompletion block);
    // POST ValidateUser
    void syncValidateUserWithUserName(const QString &userName, const QString &passedWord, WebServiceCompletion block);
    // GET CreateUser
    void createUserWithUserName(const QString &userName, const QString &passwd, const QString &email, const QString &mobile, const QString &realName, const QString &code, WebServiceCompletion block);
    // POST RegisterUserSmsCodeSend
    void smsSendWithPhoneNumber_RegisterUser(const QString &phoneNumber_RegisterUser, WebServiceCompletion block);
    // POST smsSend
    void smsSendWithPhoneNumber(const QString &phoneNumber, WebServiceCompletion block);
    // POST ChangePassword
    void changePasswordWithUserID(const QString &userID, const QString &oldPassword, const QString &newPassword, WebServiceCompletion block);
    // GET GetUserHeadImage
    void getUserAvatarWithUserId(const QString &userId, WebServiceCompletion block);
    // POST UpUserHeadImage
    void updateUserAvatarWithUserId(const QString &userId, const QByteArray &imageData, WebServiceCompletion block);
    // GET smsSendByUserName
    void smsSendWithUsername(const QString &username, WebServiceCompletion block);
    // GET SMSSendByMobile
    void smsSendWithMobile(const QString &mobile, WebServiceCompletion block);
    // GET ResetPassword
    void changePasswordWithUserName(const QString &userName, const QString &code, const QString &newPasswd, WebServiceCompletion block);
    // GET ResetPasswordByMobile
    void changePasswordWithMobilePhone(const QString &mobilePhone, const QString &code, const QString &newPasswd, WebServiceCompletion block);
    // GET GetPassword
    void getPasswordWithUserName(const QString &userName, const QString &email, WebServiceCompletion block);
    // POST BindMobile
    void isBindMobileWithUserId(const QString &userId, const QString &mobile, const QString &code, WebServiceCompletion block);
    // GET IsBindMobile
    void isBindMobileWithUserId(const QString &userId, WebServiceCompletion block);
    // GET BindMobile
    void bindMobileWithUserId(const QString &userId, const QString &mobile, const QString &code, WebServiceCompletion block);
    // GET mailSendCode
    void mailSendWithEmail(const QString &email, WebServiceCompletion block);
    // GET IsBindEmail
    void isBindEmailWithUserId(const QString &userId, WebServiceCompletion block);
    // POST BindEmail
    void bindEmailWithUserId(const QString &userId, const QString &email, const QString &code, WebServiceCompletion block);
    // GET GetUserExtInfo
    void getUserExtInfoWithUserId(const QString &userId, WebServiceCompletion block);
    // POST UpdateUser
    void updateUserInfoWithUserId(const QString &userId, const QVariantMap &userInfo, WebServiceCompletion block);
    // GET UpdateUser
    void updateUserWithName(const QString &name, const QString &nickName, const QString &gender, const QString &cIDType, const QString &cIDNum, const QString &birthday, const QString &fixPhone, const QString &mobile, const QString &postCode, const QString &mailAddress, const QString &email, const QString &qQNum, const QString &mSNNum, const QString &personalSignature, const QString &userId, WebServiceCompletion block);
    // GET IsHideStudy
    void isHideStudyWithBlock(WebServiceCompletion block);
    // GET GetCourseRecord
    void getCourseRecordWithUserId(const QString &userId, const QString &page, const QString &pageSize, WebServiceCompletion block);
    // GET GetCourseByClass
    void getCourseByClassWithPackageId(const QString &packageId, const QString &classId, const QString &page, const QString &pageSize, const QString &userId, const QString &orgCode, WebServiceCompletion block);
    // GET GetQuestionList
    void getQuestionListWithCourseId(const QString &courseId, const QString &page, const QString &pageSize, WebServiceCompletion block);
    // GET AnswerHandIn
    void answerHandInWithUserId(const QString &userId, const QString &courseId, const QString &jsonAnswer, WebServiceCompletion block);
    // GET GetMyCLassList
    void getMyCLassListWithUserId(const QString &userId, const QString &page, const QString &pageSize, WebServiceCompletion block);
    // GET GetMyCourseList
    void getMyCourseListWithUserId(const QString &userId, const QString &page, const QString &pageSize, WebServiceCompletion block);
    // GET GetMyGiftClassList
    void getMyGiftClassListWithUserId(const QString &userId, const QString &page, const QString &pageSize, WebServiceCompletion block);
    // GET GetMyGiftCourseList
    void getMyGiftCourseListWithUserId(const QString &userId, const QString &page, const QString &pageSize, WebServiceCompletion block);
    // GET IsDownLoad
    void isDownLoadWithBlock(WebServiceCompletion block);
    // GET CourseDownLoad
    void courseDownLoadWithUserId(const QString &userId, const QString &courseId, const QString &packageId, const QString &classId, const QString &orgCode, WebServiceCompletion block);
    // GET GetHotCourseList
    void getHotCourseListWithPage(const QString &page, const QString &pageSize, WebServiceCompletion block);
    // GET GetHotProductsList
    void getHotProductsListWithBlock(WebServiceCompletion block);
    // GET GetCityList
    void getCityListWithBlock(WebServiceCompletion block);
    // GET GetWaresCategoryList
    void getWaresCategoryListWithBlock(WebServiceCompletion block);
    // GET GetProductType
    void getProductTypeWithBlock(WebServiceCompletion block);
    // GET GetProductsList
    void getProductsListWithCategoryId(const QString &categoryId, const QString &typeId, const QString &cityId, const QString &page, const QString &pageSize, WebServiceCompletion block);
    // GET GetProductInfo
    void getProductInfoWithProductId(const QString &productId, const QString &type, const QString &userId, WebServiceCompletion block);
    // GET IsBuy
    void isBuyWithBlock(WebServiceCompletion block);
    // GET GetProductCommentList
    void getProductCommentListWithType(const QString &type, const QString &productId, const QString &page, const QString &pageSize, WebServiceCompletion block);
    // GET CommentHandIn
    void commentHandInWithContent(const QString &content, const QString &userId, const QString &productId, const QString &type, WebServiceCompletion block);
    // POST ExistsNewVersion
    void existsNewVersionWithVersionNum(const QString &versionNum, WebServiceCompletion block);
    // POST InsertSuggest
    void insertSuggestWithLinkType(const QString &linkType, const QString &linkMethod, const QString &userId, const QString &suggestContent, WebServiceCompletion block);
    // GET GetInfoListAboutFocus
    void getInfoListAboutFocusWithShowCount(const QString &showCount, WebServiceCompletion block);
    // GET GetInfomationList
    void getInfomationListWithPage(const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block);
    // GET GetInfo
    void getInfoWithInfoId(const QString &infoId, const QString &hitNum, WebServiceCompletion block);
    // GET GetPushInfo
    void getPushInfoWithInfoId(const QString &infoId, WebServiceCompletion block);
    // GET UpdateInfoClick
    void updateInfoClickWithInfoId(const QString &infoId, WebServiceCompletion block);
    // GET GetInfoCommentList
    void getInfoCommentListWithInfoId(const QString &infoId, const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block);
    // POST SubInfoComment
    void subInfoCommentWithUserId(const QString &userId, const QString &infoId, const QString &content, WebServiceCompletion block);
    // GET GetPublicCategoryList
    void getPublicCategoryListWithBlock(WebServiceCompletion block);
    // GET GetPublicCourseList
    void getPublicCourseListWithSubjectId(const QString &subjectId, const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block);
    // GET PublicCoursePlay
    void publicCoursePlayWithCourseId(const QString &courseId, WebServiceCompletion block);
    // GET GetQuestionListByPaperId
    void getQuestionListByPaperId(const QString &paperId, const QString &userId, const QString &paperInstanceId, WebServiceCompletion block);
    // GET CoursePlay
    void coursePlayWithUserId(const QString &userId, const QString &courseId, const QString &packageId, const QString &classId, const QString &orgCode, WebServiceCompletion block);
    // GET CourseCertification
    void courseCertificationWithUserId(const QString &userId, const QString &courseId, const QString &packageId, const QString &classId, const QString &orgCode, WebServiceCompletion block);
    // GET GetInfoCourseCommentList
    void getInfoCourseCommentListWithcourseId(const QString &courseId, const QString &packageId, const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block);
    // GET SubInfoCourseComment
    void subInfoCourseCommentWithUserId(const QString &userId, const QString &packageId, const QString &courseId, const QString &content, WebServiceCompletion block);
    // GET GetBuyProductList
    void getProductListWithUserId(const QString &userId, WebServiceCompletion block);
    // GET GetCourseByClassId
    void getCourseListWithClassId(const QString &classId, const QString &packageId, const QString &orgCode, const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block);
    // GET GetCourseByClassId
    void getCourseListWithClassId(const QString &classId, const QString &packageId, const QString &orgCode, WebServiceCompletion block);
    // GET GetCourseRecord
    void getCourseRecordListWithPage(const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block);
    // GET GetPaperProductList
    void getPaperProductListWithUserId(const QString &userId, WebServiceCompletion block);
    // GET GetPaperList
    void getPaperListWithUserId(const QString &userId, const QString &pageIndex, const QString &pageSize, const QString &time, const QString &productId, const QString &productType, WebServiceCompletion block);
    // POST SubmitPaper
    void submitPaperWithUserId(const QString &userId, const QString &paperId, const QString &productId, const QString &productType, const QString &yourAnswerString, WebServiceCompletion block);
    // GET GetErrorQuestionList
    void getErrorQuestionListByUserId(const QString &userId, const QString &productId, const QString &productType, const QString &pageIndex, const QString &pageSize, const QString &time, WebServiceCompletion block);

private:
    AFWebServiceClient() = default;
    void send(jr::WebServiceRequest request, WebServiceCompletion completion);

    mutable QMutex m_mutex;
    QUrl m_baseUrl;
    int m_timeoutMs = 30000;
    int m_deadlineMs = 90000;
    qint64 m_maxReplyBytes = 16 * 1024 * 1024;
};
