/*
 * Computes SHA-256 digests through the OpenSSL EVP interface and writes them as lower-case hex.
 * Sha256Hex digests bytes held in memory; FileSha256Hex reads a whole file into one buffer and
 * passes it to Sha256Hex.
 */
#include "files/Sha256.h"

#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "engine/Errors.h"
#include "files/FileAccess.h"

namespace {

// Frees the EVP context through the unique_ptr on every return path, including the throw.
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Writes the high nibble first, then the low one; byte 0xa5 gives "a5". SHA-256's 32 bytes give 64
// digits.
std::string hexOf(const unsigned char* digest, unsigned length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

}  // namespace

std::string Sha256Hex(std::span<const std::uint8_t> bytes)
{
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // Any failure, whether creating the context or one of the three digest steps, is thrown as
    // OutOfMemoryError instead of being returned as an empty string.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1
        || EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1
        || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw OutOfMemoryError();
    return hexOf(digest, length);
}

bool FileSha256Hex(const std::string& fileName, std::string& hex, std::string& error)
{
    TReadableFile file;
    std::string reason;
    if (!file.Open(fileName, reason)) {
        error = FileErrorMessage("open", fileName, reason);
        return false;
    }
    // Checked before the vector is sized, so a file too large for memory is reported as a read
    // error instead of a failed allocation.
    if (!FitsInMemory(file.Size())) {
        error = FileErrorMessage("read", fileName, "Not enough memory");
        return false;
    }
    std::vector<std::uint8_t> bytes(file.Size());
    if (!file.ReadAt(0, bytes, reason)) {
        error = FileErrorMessage("read", fileName, reason);
        return false;
    }
    hex = Sha256Hex(bytes);
    return true;
}
