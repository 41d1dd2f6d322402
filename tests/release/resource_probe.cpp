// An executable that exists only for its resources: built with a description and a company name
// that hold what a resource script must escape, and letters outside ASCII.
int main()
{
    return 0;
}
