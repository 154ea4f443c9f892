#pragma once
#include <boost/format.hpp>
#include <string>

// printf-style formatting of any arguments through boost::format: each directive formats its
// argument by the argument's own type, with the directive's flags, width and precision.
// A format whose directives do not match the arguments formats what it can instead of throwing.
template <class... A>
std::string formatString(const std::string& format, const A&... args)
{
    boost::format f(format);
    f.exceptions(boost::io::no_error_bits);
    (void)(f % ... % args);
    return f.str();
}

// "1,234,567": a count with "," between groups of three digits.
std::string formatThousands(long long value);
